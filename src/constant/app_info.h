#pragma once

#include <QString>

// The application's own facts.
struct AppInfo {
    // The credit line of the built-in boundary data, whose licence requires
    // attribution; shown at the foot of the splash and the more-options screen.
    static inline const QString footerNote = QStringLiteral(
        "Boundaries: Bangladesh Bureau of Statistics (BBS) / OCHA (HDX), CC BY 3.0 IGO; "
        "simplified, constituency borders derived.");
};
