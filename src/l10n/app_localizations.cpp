/*
 * Hands out the one set of Bangla texts, by language code or for an object that isDisplayed
 * accepts.
 */
#include "l10n/app_localizations.h"

#include "service/navigation.h"

#include <QLocale>
#include <stdexcept>

bool AppLocalizations::isSupported(const QString &languageCode)
{
    // Deprecated codes map to their current ones first ("bn" has none in use).
    return QLocale(languageCode).language() == QLocale::Bengali;
}

const AppLocalizations &AppLocalizations::load(const QString &languageCode)
{
    // One shared object, made on the first call, so references and pointers to it stay usable
    // while the program runs.
    static const AppLocalizationsBn bn;
    if (!isSupported(languageCode))
        throw std::invalid_argument("AppLocalizations.delegate failed to load unsupported locale \"" + languageCode.toStdString() + "\"");
    return bn;
}

const AppLocalizations *AppLocalizations::of(const QObject *context)
{
    return isDisplayed(context) ? &load(QStringLiteral("bn")) : nullptr;
}
