/*
 * Chooses one credential store per process and hands it out through instance(): the system
 * keychain on Windows and macOS, elsewhere either a JSON file or a keychain that can hand over to
 * that file. The choice is made on the first call and stays until setInstance() replaces it. The
 * hand-over is driven by the status `unavailable`: a read that gets it is repeated on the file,
 * while the first write or remove sends a read ahead to find out. Once switched, the store does
 * not go back to the keychain.
 */
#include "platform/credential_store.h"

#include "platform/file_ops.h"
#include "platform/json_depth.h"
#include "platform/paths.h"

#include <QFile>
#include <QFileInfo>
#include <QDebug>
#include <QHash>
#include <nlohmann/json.hpp>

namespace {

// Holds the store in a function-local static, so it is constructed at first use, whatever order
// other globals initialise in. An empty pointer means that no store has been chosen yet.
std::unique_ptr<CredentialStore> &installed()
{
    static std::unique_ptr<CredentialStore> store;
    return store;
}

class MemoryCredentialStore : public CredentialStore
{
public:
    ReadResult read(const QString &key) override
    {
        auto it = m_values.constFind(key);
        if (it == m_values.constEnd())
            return {};
        return {Status::found, *it, {}};
    }
    bool write(const QString &key, const QString &value, QString *) override
    {
        m_values.insert(key, value);
        return true;
    }
    bool remove(const QString &key, QString *) override
    {
        m_values.remove(key);
        return true;
    }
    QString description() const override { return QStringLiteral("memory"); }

private:
    QHash<QString, QString> m_values;
};

// One JSON object of text members, rewritten whole on every change; the file is
// created with mode 0600 and read again on every call, so two instances agree.
class FileCredentialStore : public CredentialStore
{
public:
    explicit FileCredentialStore(QString path) : m_path(std::move(path)) {}

    ReadResult read(const QString &key) override
    {
        nlohmann::json doc;
        QString error;
        if (!load(doc, &error))
            return {Status::failed, {}, error};
        auto it = doc.find(key.toStdString());
        // A member that is not text counts as absent, just like a missing key: the default
        // ReadResult carries notFound. A later write() of that key replaces the member.
        if (it == doc.end() || !it->is_string())
            return {};
        return {Status::found, QString::fromStdString(it->get<std::string>()), {}};
    }

    // Loads the whole object, sets one member and writes everything back, so the other keys
    // survive. If an existing file cannot be read or parsed the write is refused; starting from an
    // empty object instead would wipe the other credentials.
    bool write(const QString &key, const QString &value, QString *error) override
    {
        nlohmann::json doc;
        if (!load(doc, error))
            return false;
        doc[key.toStdString()] = value.toStdString();
        return FileOps::writePrivateFile(m_path, QByteArray::fromStdString(doc.dump(2)), error);
    }

    bool remove(const QString &key, QString *error) override
    {
        nlohmann::json doc;
        if (!load(doc, error))
            return false;
        // erase() returns the number of members removed. 0 means the key was absent, which
        // succeeds without rewriting the file.
        if (doc.erase(key.toStdString()) == 0)
            return true;
        return FileOps::writePrivateFile(m_path, QByteArray::fromStdString(doc.dump(2)), error);
    }

    QString description() const override { return QStringLiteral("file fallback %1").arg(m_path); }

private:
    // A missing file gives an empty object and succeeds, so the first write can create it. A file
    // that exists but has no content is not valid JSON and fails.
    bool load(nlohmann::json &doc, QString *error) const
    {
        doc = nlohmann::json::object();
        QFile file(m_path);
        if (!file.exists())
            return true;
        if (!file.open(QIODevice::ReadOnly)) {
            if (error)
                *error = QStringLiteral("cannot read %1: %2").arg(m_path, file.errorString());
            return false;
        }
        // Parse errors are reported by position only: the text may hold a token.
        const std::string text = file.readAll().toStdString();
        // Text that jsonTooDeepAt() rejects never reaches the parser and becomes a null value.
        // With exceptions switched off, a syntax error becomes a discarded value. Neither is an
        // object, so the one test below catches both.
        doc = jsonTooDeepAt(text) ? nlohmann::json() : nlohmann::json::parse(text, nullptr, false);
        if (!doc.is_object()) {
            if (error)
                *error = QStringLiteral("%1 is not a JSON object").arg(m_path);
            return false;
        }
        return true;
    }

    QString m_path;
};

// The keychain until its first answer shows that no keyring service is there;
// from then on the file fallback. A keychain that answers but refuses (access
// denied) stays in force: the user's refusal is not a reason to write a file.
class KeychainOrFallbackStore : public CredentialStore
{
public:
    // Each keychain call may hold the caller for up to 3000 ms before the file takes over, instead
    // of the default 5000.
    KeychainOrFallbackStore() : m_keychain(createKeychain(3000)) {}

    ReadResult read(const QString &key) override
    {
        if (m_fallback)
            return m_fallback->read(key);
        ReadResult result = m_keychain->read(key);
        // Any read can cause the switch, not just the first. notFound and failed go back to the
        // caller unchanged, so an entry missing from a working keychain is not looked up in the
        // file.
        if (result.status != Status::unavailable)
            return result;
        switchToFallback(result.error);
        return m_fallback->read(key);
    }
    bool write(const QString &key, const QString &value, QString *error) override
    {
        // Settles which store serves before anything is changed: write() returns only a bool,
        // which cannot tell an absent service from a refusal.
        probe(key);
        return active().write(key, value, error);
    }
    bool remove(const QString &key, QString *error) override
    {
        probe(key);
        return active().remove(key, error);
    }
    QString description() const override { return m_fallback ? m_fallback->description() : m_keychain->description(); }

private:
    CredentialStore &active() { return m_fallback ? *m_fallback : *m_keychain; }

    // Sends at most one read to the keychain and uses only its status. Plain read() calls do not
    // set m_probed, so the first write after successful reads still probes.
    void probe(const QString &key)
    {
        if (m_probed || m_fallback)
            return;
        m_probed = true;
        const ReadResult result = m_keychain->read(key);
        if (result.status == Status::unavailable)
            switchToFallback(result.error);
    }

    void switchToFallback(const QString &reason)
    {
        // Setting this pointer is the switch itself, as active(), read() and probe() all test it.
        // It must be set before the message below, which asks the fallback for its description.
        m_fallback = createFileFallback(fallbackPath());
        qWarning().noquote() << QStringLiteral("No keyring service answers (%1); credentials go to the %2")
                                    .arg(reason, m_fallback->description());
    }

    std::unique_ptr<CredentialStore> m_keychain;
    std::unique_ptr<CredentialStore> m_fallback;
    bool m_probed = false;
};

} // namespace

CredentialStore &CredentialStore::instance()
{
    auto &store = installed();
    if (!store) {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
        store = createKeychain();
#else
        if (keyringServiceLikely([](const char *name) { return qEnvironmentVariable(name); }))
            store = std::make_unique<KeychainOrFallbackStore>();
        else {
            store = createFileFallback(fallbackPath());
            qInfo().noquote() << QStringLiteral("No D-Bus session bus, so no keyring service; credentials go to the %1")
                                     .arg(store->description());
        }
#endif
    }
    return *store;
}

void CredentialStore::setInstance(std::unique_ptr<CredentialStore> store)
{
    // Destroys the previous store, so references obtained earlier from instance() must no longer
    // be used.
    installed() = std::move(store);
}

std::unique_ptr<CredentialStore> CredentialStore::createFileFallback(const QString &path)
{
    return std::make_unique<FileCredentialStore>(path);
}

std::unique_ptr<CredentialStore> CredentialStore::createMemory()
{
    return std::make_unique<MemoryCredentialStore>();
}

QString CredentialStore::fallbackPath()
{
    return Paths::appData() + QStringLiteral("/credentials_fallback.json");
}

bool CredentialStore::keyringServiceLikely(const std::function<QString(const char *)> &env)
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    Q_UNUSED(env);
    return true;
#else
    if (!env("DBUS_SESSION_BUS_ADDRESS").isEmpty())
        return true;
    // With no bus address and XDG_RUNTIME_DIR set to /run/user/1000, the answer is whether
    // /run/user/1000/bus exists.
    const QString runtime = env("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
#endif
}
