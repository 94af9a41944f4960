#include "service/local_save.h"

#include "platform/credential_store.h"
#include "platform/file_ops.h"
#include "platform/json_depth.h"
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThreadPool>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace {

using Doc = nlohmann::ordered_json;

const std::string prefix = "flutter.";

bool isCredentialKey(const QString &key)
{
    return key == QLatin1String("accessToken") || key == QLatin1String("refreshToken");
}

struct State {
    bool loaded = false;
    // The file's object as this program last read or wrote it: our "flutter." members
    // and those of other programs. Before a successful load it holds only the changes
    // made meanwhile, which `pending` repeats for replay onto the file's content.
    Doc doc = Doc::object();
    std::vector<std::pair<std::string, std::optional<std::string>>> pending;
    // Credential values read from (or written to) the credential store in this run.
    QHash<QString, std::optional<QString>> credentials;
};

State &state()
{
    static State s;
    return s;
}

std::string member(const QString &key)
{
    return prefix + key.toStdString();
}

void apply(Doc &doc, const std::string &name, const std::optional<std::string> &value)
{
    if (value)
        doc[name] = *value;
    else
        doc.erase(name);
}

void writeNow(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        qWarning().noquote() << QStringLiteral("Cannot write the preferences file %1: %2").arg(path, file.errorString());
}

// The file is written on a worker thread: writing it whole and syncing it to disk may take
// tens of milliseconds on a busy disk, which the UI thread must not wait for. The newest
// content wins; contents overtaken before their turn are never written.
struct Writer {
    std::mutex mutex;
    std::condition_variable idle;
    std::optional<std::pair<QString, QByteArray>> next;
    bool running = false;
};

Writer &writer()
{
    static Writer w;
    return w;
}

void drain()
{
    Writer &w = writer();
    std::unique_lock lock(w.mutex);
    while (w.next) {
        const auto [path, bytes] = *std::exchange(w.next, std::nullopt);
        lock.unlock();
        writeNow(path, bytes);
        lock.lock();
    }
    w.running = false;
    w.idle.notify_all();
}

void writeFile()
{
    QByteArray bytes = QByteArray::fromStdString(state().doc.dump());
    const QString path = LocalSave::preferencesPath();
    // Without an application nothing would wait for the worker at exit: write here.
    if (!QCoreApplication::instance()) {
        LocalSave::flush();
        writeNow(path, bytes);
        return;
    }
    Writer &w = writer();
    std::unique_lock lock(w.mutex);
    w.next.emplace(path, std::move(bytes));
    if (w.running)
        return;
    w.running = true;
    lock.unlock();
    // The application waits for the global pool when it goes, so the last write is not lost.
    QThreadPool::globalInstance()->start(drain);
}

// Moves a damaged preferences file aside so that nothing is lost and the next write
// starts a fresh file. False when it cannot be moved (then it stays untouched).
bool setAside(const QString &path, const QString &why)
{
    const QFileInfo info(path);
    const QString copy =
        FileOps::damagedCopyName(info.absolutePath() + QStringLiteral("/shared_preferences"), {QStringLiteral(".json")})
        + QStringLiteral(".json");
    if (!QFile::rename(path, copy)) {
        qWarning().noquote() << QStringLiteral("The preferences file %1 %2 and cannot be moved aside; it is left as it is "
                                               "and the preferences are kept in memory only.")
                                    .arg(path, why);
        return false;
    }
    qWarning().noquote() << QStringLiteral("The preferences file %1 %2; it was kept as %3 and the preferences start empty.")
                                .arg(path, why, copy);
    return true;
}

bool ensureLoaded()
{
    State &s = state();
    if (s.loaded)
        return true;
    const QString path = LocalSave::preferencesPath();
    Doc doc = Doc::object();
    QFile file(path);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning().noquote() << QStringLiteral("Cannot read the preferences file %1: %2").arg(path, file.errorString());
            return false;
        }
        const QByteArray bytes = file.readAll();
        file.close();
        // The parser's own message quotes the text around the fault, which may be a
        // token: name only the position.
        // Whatever makes the text unreadable (bad syntax, a number beyond a double's range,
        // nesting too deep to handle) is damage: set aside, never a start-up that stops.
        QString why;
        try {
            if (const auto deep = jsonTooDeepAt(std::string_view(bytes.constData(), std::size_t(bytes.size())))) {
                why = QStringLiteral("nests deeper than %1 levels (at byte %2)").arg(jsonDepthLimit).arg(qulonglong(*deep));
            } else {
                doc = Doc::parse(bytes.constBegin(), bytes.constEnd());
                if (!doc.is_object())
                    why = QStringLiteral("holds no JSON object");
            }
        } catch (const nlohmann::json::parse_error &e) {
            why = QStringLiteral("is not valid JSON (error at byte %1)").arg(e.byte);
        } catch (const nlohmann::json::exception &e) {
            why = QStringLiteral("cannot be read as JSON (error %1)").arg(e.id);
        } catch (const std::exception &e) {
            why = QStringLiteral("cannot be read (%1)").arg(QString::fromUtf8(e.what()));
        }
        if (!why.isEmpty()) {
            if (!setAside(path, why))
                return false;
            doc = Doc::object();
        }
    }
    s.doc = std::move(doc);
    s.loaded = true;
    if (!s.pending.empty()) {
        for (const auto &[name, value] : s.pending)
            apply(s.doc, name, value);
        s.pending.clear();
        writeFile();
    }
    return true;
}

// A preference change: in memory at once, then the whole file rewritten.
void change(const QString &key, const std::optional<std::string> &value)
{
    State &s = state();
    const bool loaded = ensureLoaded();
    const std::string name = member(key);
    apply(s.doc, name, value);
    if (loaded)
        writeFile();
    else
        s.pending.emplace_back(name, value);
}

std::optional<QString> preference(const QString &key)
{
    ensureLoaded();
    const Doc &doc = state().doc;
    auto it = doc.find(member(key));
    if (it == doc.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// Drops a copy of a credential left in the preferences file by an older version.
void dropLegacyCredential(const QString &key)
{
    if (state().doc.contains(member(key)))
        change(key, std::nullopt);
}

std::optional<QString> credential(const QString &key)
{
    State &s = state();
    auto cached = s.credentials.constFind(key);
    if (cached != s.credentials.constEnd())
        return *cached;

    CredentialStore &store = CredentialStore::instance();
    const CredentialStore::ReadResult read = store.read(key);
    const std::optional<QString> legacy = preference(key);
    switch (read.status) {
    case CredentialStore::Status::found:
        s.credentials.insert(key, read.value);
        dropLegacyCredential(key);
        return read.value;
    case CredentialStore::Status::notFound:
        if (!legacy) {
            s.credentials.insert(key, std::nullopt);
            return std::nullopt;
        }
        {
            // Written by an older version into the preferences file: move it.
            QString error;
            if (store.write(key, *legacy, &error)) {
                s.credentials.insert(key, legacy);
                dropLegacyCredential(key);
            } else {
                qWarning().noquote() << QStringLiteral("Cannot move \"%1\" into the %2: %3; it stays in the preferences file")
                                            .arg(key, store.description(), error);
            }
        }
        return legacy;
    case CredentialStore::Status::failed:
    case CredentialStore::Status::unavailable:
        break;
    }
    qWarning().noquote() << QStringLiteral("Cannot read \"%1\" from the %2: %3").arg(key, store.description(), read.error);
    return legacy;
}

void setCredential(const QString &key, const std::optional<QString> &value)
{
    state().credentials.insert(key, value);
    CredentialStore &store = CredentialStore::instance();
    QString error;
    const bool ok = value ? store.write(key, *value, &error) : store.remove(key, &error);
    if (!ok) {
        qWarning().noquote() << QStringLiteral("Cannot %1 \"%2\" in the %3: %4; the change holds for this run only")
                                    .arg(value ? QStringLiteral("store") : QStringLiteral("remove"), key,
                                         store.description(), error);
    }
    ensureLoaded();
    dropLegacyCredential(key);
}

} // namespace

QString LocalSave::preferencesPath()
{
    return Paths::appData() + QStringLiteral("/shared_preferences.json");
}

std::optional<QString> LocalSave::get(const QString &key)
{
    return isCredentialKey(key) ? credential(key) : preference(key);
}

void LocalSave::set(const QString &key, const QString &value)
{
    if (isCredentialKey(key))
        setCredential(key, value);
    else
        change(key, value.toStdString());
}

void LocalSave::remove(const QString &key)
{
    if (isCredentialKey(key))
        setCredential(key, std::nullopt);
    else
        change(key, std::nullopt);
}

QStringList LocalSave::keys()
{
    ensureLoaded();
    QStringList list;
    for (const auto &[name, value] : state().doc.items()) {
        if (!value.is_string() || name.rfind(prefix, 0) != 0)
            continue;
        const QString key = QString::fromStdString(name.substr(prefix.size()));
        if (!isCredentialKey(key))
            list.append(key);
    }
    for (const QString &key : {QStringLiteral("accessToken"), QStringLiteral("refreshToken")}) {
        if (credential(key))
            list.append(key);
    }
    return list;
}

QString LocalSave::dateTimeText(const QDateTime &local)
{
    // QDateTime keeps milliseconds only, so the microsecond digits are always zero.
    return local.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

std::optional<QDateTime> LocalSave::parseDateTime(const QString &text)
{
    static const QRegularExpression form(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})[ T](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?(Z)?$)"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    auto number = [&](int i) { return m.captured(i).toInt(); };
    const QDate date(number(1), number(2), number(3));
    const int ms = m.captured(7).isEmpty() ? 0 : QString(m.captured(7) + QStringLiteral("00")).left(3).toInt();
    const QTime time(number(4), number(5), m.captured(6).isEmpty() ? 0 : number(6), ms);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    if (!m.captured(8).isEmpty())
        return QDateTime(date, time, Qt::UTC).toLocalTime();
    return QDateTime(date, time, Qt::LocalTime);
}

void LocalSave::flush()
{
    Writer &w = writer();
    std::unique_lock lock(w.mutex);
    w.idle.wait(lock, [&w] { return !w.running && !w.next; });
}

void LocalSave::resetForTests()
{
    flush();
    state() = State();
}
