/*
 * Turns a JSON document into a checked Settings value and holds the one copy the process works
 * with. fromFile() reads the bytes and hands them to fromJson(), which puts the keys through two
 * small readers and then tests the values that have a form of their own. Neither installs the
 * result: the caller passes it to setInstance(), and instance() may be called only after that.
 */
#include "config/settings.h"

#include <QFile>
#include <QStandardPaths>
#include <QUrl>
#include <nlohmann/json.hpp>

namespace {

std::optional<Settings> g_settings;

// The result says whether loading may go on, not whether a value was read: an optional key that is
// absent or null gives true and leaves `out` as it was. A key that is present has to be a
// non-empty text even when it is optional.
bool readText(const nlohmann::json &obj, const char *key, QString &out, QString *error, bool required = true)
{
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) {
        if (required && error)
            *error = QStringLiteral("setting \"%1\" is missing").arg(QLatin1String(key));
        return !required;
    }
    if (!it->is_string() || it->get<std::string>().empty()) {
        if (error)
            *error = QStringLiteral("setting \"%1\" must be a non-empty text").arg(QLatin1String(key));
        return false;
    }
    out = QString::fromStdString(it->get<std::string>());
    return true;
}

bool readUrl(const nlohmann::json &obj, const char *key, QString &out, QString *error)
{
    if (!readText(obj, key, out, error))
        return false;
    const QUrl url(out, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != "https" && scheme != "http") || url.host().isEmpty()) {
        if (error)
            *error = QStringLiteral("setting \"%1\" is not an http(s) address: %2").arg(QLatin1String(key), out);
        return false;
    }
    while (out.endsWith('/'))
        out.chop(1);
    return true;
}

} // namespace

QString Settings::candidateFolderUrl() const
{
    return candidatePhotoBase + QStringLiteral("/main/static_data/velmora/candidates/");
}

std::optional<Settings> Settings::fromJson(const QByteArray &json, QString *error)
{
    // The last argument turns exceptions off: malformed text, an empty file included, comes back
    // as a discarded value.
    nlohmann::json doc = nlohmann::json::parse(json.constData(), json.constData() + json.size(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        if (error)
            *error = QStringLiteral("settings file is not a JSON object");
        return std::nullopt;
    }
    Settings s;
    // The chain stops at the first key that fails, so `error` keeps the message about that key.
    if (!readUrl(doc, "serviceBaseUrl", s.serviceBaseUrl, error)
        || !readUrl(doc, "versionFileUrl", s.versionFileUrl, error)
        || !readUrl(doc, "appPackageUrl", s.appPackageUrl, error)
        || !readUrl(doc, "appPackageAlternativeUrl", s.appPackageAlternativeUrl, error)
        || !readUrl(doc, "signInPageUrl", s.signInPageUrl, error)
        || !readUrl(doc, "adminSiteUrl", s.adminSiteUrl, error)
        || !readUrl(doc, "candidateSheetUrl", s.candidateSheetUrl, error)
        || !readUrl(doc, "candidatePhotoBase", s.candidatePhotoBase, error)
        || !readUrl(doc, "tileServerUrl", s.tileServerUrl, error)
        || !readText(doc, "whatsAppHost", s.whatsAppHost, error)
        || !readText(doc, "bulkDataKey", s.bulkDataKey, error)
        || !readText(doc, "legacyFontDir", s.legacyFontDir, error, false))
        return std::nullopt;

    // Optional; an empty text is the same as none.
    if (auto credit = doc.find("tileCredit"); credit != doc.end() && !credit->is_null()) {
        // Not read with readText(), which would refuse an empty text.
        if (!credit->is_string()) {
            if (error)
                *error = QStringLiteral("setting \"tileCredit\" must be a text");
            return std::nullopt;
        }
        s.tileCredit = QString::fromStdString(credit->get<std::string>()).trimmed();
    }

    // Slash and colon are looked for in the text itself, because QUrl would read them as a path or
    // a port and still find a host: "chat.test/x" has the host "chat.test".
    if (s.whatsAppHost.contains('/') || s.whatsAppHost.contains(':') || QUrl("https://" + s.whatsAppHost).host().isEmpty()) {
        if (error)
            *error = QStringLiteral("setting \"whatsAppHost\" must be a bare host name");
        return std::nullopt;
    }
    // 32 bytes encode to eleven groups of four characters, the last ending in one '='. The message
    // leaves the value out, unlike the one for a bad address, since the key must not reach a log.
    const auto key = QByteArray::fromBase64Encoding(s.bulkDataKey.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (s.bulkDataKey.size() != 44 || !key || key.decoded.size() != 32) {
        if (error)
            *error = QStringLiteral("setting \"bulkDataKey\" must be 44 Base64 characters (32 bytes)");
        return std::nullopt;
    }

    auto identity = doc.find("identity");
    if (identity == doc.end() || !identity->is_object()) {
        if (error)
            *error = QStringLiteral("setting \"identity\" is missing");
        return std::nullopt;
    }
    IdentityOptions &id = s.identity;
    if (!readText(*identity, "apiKey", id.apiKey, error) || !readText(*identity, "appId", id.appId, error)
        || !readText(*identity, "messagingSenderId", id.messagingSenderId, error)
        || !readText(*identity, "projectId", id.projectId, error)
        || !readText(*identity, "authDomain", id.authDomain, error)
        || !readText(*identity, "storageBucket", id.storageBucket, error)
        || !readText(*identity, "measurementId", id.measurementId, error)) {
        // readText() knows only the inner key, so the prefix is put in afterwards: a missing
        // "appId" is reported as "identity.appId".
        if (error)
            error->replace(QStringLiteral("setting \""), QStringLiteral("setting \"identity."));
        return std::nullopt;
    }
    return s;
}

std::optional<Settings> Settings::fromFile(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read settings file %1: %2").arg(path, f.errorString());
        return std::nullopt;
    }
    auto s = fromJson(f.readAll(), error);
    if (!s && error)
        *error = path + QStringLiteral(": ") + *error;
    return s;
}

QString Settings::defaultPath()
{
    const QString env = qEnvironmentVariable("VELMORA_SETTINGS");
    // A variable that is set but empty counts as not set.
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/settings.json");
}

const Settings &Settings::instance()
{
    // Ends the process at once, so a wrong start-up order cannot pass for empty addresses.
    if (!g_settings)
        qFatal("Settings used before they were loaded");
    return *g_settings;
}

void Settings::setInstance(const Settings &settings)
{
    // A later call assigns over the object already held, so references from instance() stay valid
    // and show the new values.
    g_settings = settings;
}

bool Settings::isLoaded()
{
    return g_settings.has_value();
}
