#pragma once

#include <QString>

// The only locale is Bangla ("bn").
class AppLocalizations
{
public:
    virtual ~AppLocalizations() = default;
    virtual QString cachedCenters() const = 0;
    virtual QString voters() const = 0;
    virtual QString totalCachedSize() const = 0;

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
