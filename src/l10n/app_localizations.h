#pragma once

#include <QString>

class QObject;

// The only locale is Bangla ("bn").
class AppLocalizations
{
public:
    virtual ~AppLocalizations() = default;
    virtual QString cachedCenters() const = 0;
    virtual QString voters() const = 0;
    virtual QString totalCachedSize() const = 0;

    // The texts for a screen context; none when the context lies outside the window's
    // screens (a screen that has already been removed, say).
    static const AppLocalizations *of(const QObject *context);

    static bool isSupported(const QString &languageCode);
    // The texts for a language; throws std::invalid_argument for anything but "bn".
    static const AppLocalizations &load(const QString &languageCode);
};

class AppLocalizationsBn : public AppLocalizations
{
public:
    QString cachedCenters() const override { return QStringLiteral("অফলাইন ডাটা সেন্টার"); }
    QString voters() const override { return QStringLiteral("ভোটার"); }
    QString totalCachedSize() const override { return QStringLiteral("মোট অফলাইন ডাটা সাইজ"); }
};
