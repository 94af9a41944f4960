#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The values the deployment decides: service addresses, the bulk-data key and the
// identity-service options. Read once from a JSON file (VELMORA_SETTINGS, else
// settings.json in the application's config folder) before anything else starts.
struct IdentityOptions {
    QString apiKey;
    QString appId;
    QString messagingSenderId;
    QString projectId;
    QString authDomain;
    QString storageBucket;
    QString measurementId;
};

class Settings
{
public:
    QString serviceBaseUrl;          // JSON API root; also probed for availability
    QString versionFileUrl;          // remote version file (full address)
    QString appPackageUrl;           // "Update Now"
    QString appPackageAlternativeUrl;// "Alternative Link"
    QString signInPageUrl;           // the service's web application (browser sign-in)
    QString adminSiteUrl;            // admin web site
    QString candidateSheetUrl;       // candidate spreadsheet as CSV
    QString candidatePhotoBase;      // repository base of the candidate photos
    QString tileServerUrl;           // raster tiles, "/{z}/{x}/{y}.png" appended
    QString whatsAppHost;            // click-to-chat host
    QString bulkDataKey;             // 44 Base64 characters (32 bytes); never logged
    QString legacyFontDir;           // optional: folder of the legacy Bangla fonts
    QString tileCredit;              // optional: credit the tile server asks maps to show
    IdentityOptions identity;

    // The candidate folder under the repository base.
    QString candidateFolderUrl() const;

    // Parses and validates a settings document. On failure returns nothing and sets
    // `error` to a message naming the offending key.
    static std::optional<Settings> fromJson(const QByteArray &json, QString *error);
    static std::optional<Settings> fromFile(const QString &path, QString *error);

    // The file start-up reads: $VELMORA_SETTINGS, else <config folder>/settings.json.
    static QString defaultPath();

    // The settings in force. Start-up (or a test) installs them once.
    static const Settings &instance();
    static void setInstance(const Settings &settings);
    static bool isLoaded();
};
