#pragma once

#include <QString>
#include <functional>
#include <memory>

// The platform's protected store for user credentials (Windows Credential Manager,
// the Secret Service on Linux) behind a small interface, so that the rest of the
// program and the tests need not know which one serves. Values are never logged.
class CredentialStore
{
public:
    // unavailable: no keyring service answers (none installed, none running, no reply in time).
    enum class Status { found, notFound, failed, unavailable };
    struct ReadResult {
        Status status = Status::notFound;
        QString value; // set when found
        QString error; // set when failed; never holds a value
    };

    virtual ~CredentialStore() = default;

    virtual ReadResult read(const QString &key) = 0;
    virtual bool write(const QString &key, const QString &value, QString *error = nullptr) = 0;
    // Removing a key that is not there succeeds.
    virtual bool remove(const QString &key, QString *error = nullptr) = 0;
    // For log lines: which store serves ("system keychain", "file fallback ...").
    virtual QString description() const = 0;

    // The store in force. On Windows and macOS the system keychain. Elsewhere the
    // keychain while a keyring service answers; when none can be reached (no session
    // bus, or the first call finds no service) the file fallback in the app-data folder.
    static CredentialStore &instance();
    // Tests: install a store (nullptr: pick again at the next instance()).
    static void setInstance(std::unique_ptr<CredentialStore> store);

    // The keychain of the platform (QtKeychain); each call waits at most `timeoutMs`.
    static std::unique_ptr<CredentialStore> createKeychain(int timeoutMs = 5000);
    // A JSON file readable only by the user, for machines without a keyring service.
    static std::unique_ptr<CredentialStore> createFileFallback(const QString &path);
    // Values in memory only (tests).
    static std::unique_ptr<CredentialStore> createMemory();

    // Where the file fallback lives: "credentials_fallback.json" in the app-data folder.
    static QString fallbackPath();
    // Whether a keyring service may be reachable. Windows and macOS always have one;
    // on other systems the Secret Service needs a D-Bus session bus, found through
    // DBUS_SESSION_BUS_ADDRESS or the socket XDG_RUNTIME_DIR/bus.
    static bool keyringServiceLikely(const std::function<QString(const char *)> &env);
};
