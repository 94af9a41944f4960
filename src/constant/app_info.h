#pragma once

#include <QString>

// The platform's version information of the running program.
struct PackageInfo {
    QString appName;     // the application name
    QString packageName; // the program's package (executable) name
    QString version;     // e.g. "1.4.2"
};

// The application's own facts.
struct AppInfo {
    // The credit line of the built-in boundary data, whose licence requires attribution.
    static inline const QString dataCredit = QStringLiteral(
        "Boundaries: Bangladesh Bureau of Statistics (BBS) / OCHA (HDX), CC BY 3.0 IGO; "
        "simplified, constituency borders derived.");

    // The note at the foot of the splash and the more-options screen: the copyright with
    // the local year at the moment of the call, then the data credit.
    static QString footerNote();

    // Read from the application object (name and version are set by main). Throws
    // std::runtime_error when the platform gives no version.
    static PackageInfo packageInfo();
    static QString version();
    static QString package();
};
