/*
 * Holds the box's entries in memory and mirrors them to an append-only file of checksummed frames.
 * Opening replays the frames into three maps: the values readers see, the values whose maps have
 * keys that are not texts, and the place of each key's latest frame. A change goes to memory
 * first, then through a queue to drain(), which appends its frame or undoes the change when the
 * write fails. So m_values can run ahead of the file, while m_frames describes only what has been
 * written. Compaction relies on that split: it copies what m_frames lists and may run while
 * changes are still queued.
 */
#include "service/hive_box.h"

#include "platform/file_ops.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <algorithm>
#include <vector>

using nlohmann::json;

namespace {

HiveFrame::Key textKey(const QString &key)
{
    return key.toStdString();
}

} // namespace

HiveBox::HiveBox(QString directory, QString name)
    : m_directory(std::move(directory)), m_name(std::move(name)), m_context(std::make_unique<QObject>())
{
}

HiveBox::~HiveBox()
{
    // Queued frames need the open file, so they go first; the lock goes last, so that no other
    // process opens the files while they are still in use here. This also runs when load() throws,
    // since open() already owns the box by then.
    flush();
    m_file.close();
    m_lock.unlock();
}

std::unique_ptr<HiveBox> HiveBox::open(const QString &directory, const QString &name)
{
    // All file names come from the lower-case name, so "Data" and "data" are the same box.
    std::unique_ptr<HiveBox> box(new HiveBox(directory, name.toLower()));
    box->load();
    // The lambda holds a bare pointer to the box. With m_context as the receiver, Qt drops the
    // connection when the box is destroyed.
    if (auto *app = QCoreApplication::instance()) {
        // Queued frames must reach the file before the process ends.
        QObject::connect(app, &QCoreApplication::aboutToQuit, box->m_context.get(), [b = box.get()] { b->flush(); });
    }
    return box;
}

QString HiveBox::companion(const char *extension) const
{
    return m_directory + QLatin1Char('/') + m_name + QLatin1String(extension);
}

QString HiveBox::path() const
{
    return companion(".hive");
}

// Takes the lock, settles a leftover compaction file, then replays the box file from byte 0, later
// frames overriding earlier ones. A frame that fails the length or checksum test ends the replay
// and is cut off with all that follows it. A frame that passes but cannot be decoded throws
// instead, and the file is not cut.
void HiveBox::load()
{
    const QString hive = path();
    const QString hivec = companion(".hivec");
    auto fail = [&](const QString &why) {
        throw HiveError(QStringLiteral("Cannot open the box \"%1\": %2").arg(m_name, why).toStdString());
    };

    if (!QDir().mkpath(m_directory))
        fail(QStringLiteral("cannot create the folder %1").arg(m_directory));
    // The lock comes first so that a second process never touches the files of a
    // box that is open, compaction files included.
    QString lockError;
    bool heldElsewhere = false;
    if (!m_lock.tryLock(companion(".lock"), &lockError, &heldElsewhere)) {
        if (heldElsewhere)
            throw HiveLockedError(QStringLiteral("Cannot open the box \"%1\": %2").arg(m_name, lockError).toStdString());
        fail(lockError);
    }

    const bool hiveExists = QFileInfo::exists(hive);
    if (QFileInfo::exists(hivec)) {
        if (hiveExists) {
            // A compaction was interrupted before its rename: the box file is whole.
            if (!QFile::remove(hivec))
                fail(QStringLiteral("cannot delete the unfinished compaction file %1").arg(hivec));
        } else {
            // compact() flushes its copy to disk before replacing the box file, so a copy found
            // without a box file is taken as complete and put in its place.
            qInfo().noquote() << "Restoring compacted file.";
            QString error;
            if (!FileOps::replaceFile(hivec, hive, &error))
                fail(error);
        }
    }

    m_file.setFileName(hive);
    // ReadWrite creates a missing file, so a new box simply replays zero bytes. Unbuffered makes
    // write() report what the system took rather than what a Qt buffer holds, which append() needs
    // to notice a short write.
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        fail(QStringLiteral("cannot open %1: %2").arg(hive, m_file.errorString()));
    const qint64 size = m_file.size();
    const QByteArray bytes = m_file.readAll();
    // A failed read gives fewer bytes than the file has. Going on would take the missing rest for
    // damage and cut it off.
    if (bytes.size() != size)
        fail(QStringLiteral("cannot read %1: %2").arg(hive, m_file.errorString()));

    qint64 offset = 0;
    while (offset < size) {
        const quint32 length = HiveFrame::validLength(bytes.constData(), size, offset);
        // With 500 bytes and whole frames up to byte 460, offset stays at 460 and the last 40
        // bytes are cut off below.
        if (length == 0)
            break;
        HiveFrame::Decoded frame;
        try {
            frame = HiveFrame::decode(bytes.constData() + offset, length);
        } catch (const HiveFrame::FormatError &e) {
            fail(QStringLiteral("the frame at byte %1 of %2 is not readable: %3")
                     .arg(offset)
                     .arg(hive, QString::fromUtf8(e.what())));
        }
        // Must be asked before the maps change. Two puts and a delete of one key count 0, 1 and 1,
        // so m_deleted ends at 2, the same as drain() would count.
        const bool existed = m_values.count(frame.key) != 0;
        if (frame.typed)
            m_typed[frame.key] = std::move(*frame.typed);
        else
            m_typed.erase(frame.key);
        if (frame.deletes) {
            m_values.erase(frame.key);
            m_frames.erase(frame.key);
        } else {
            m_frames[frame.key] = {offset, length};
            m_values[frame.key] = std::move(frame.value);
        }
        if (existed)
            ++m_deleted;
        offset += length;
    }

    if (offset < size) {
        qInfo().noquote() << "Recovering corrupted box.";
        if (!m_file.resize(offset))
            fail(QStringLiteral("cannot cut the damaged end off %1: %2").arg(hive, m_file.errorString()));
    }
    m_end = offset;
}

// The pointer leads into m_values: a later put of the same key overwrites what it points to, and a
// removal or an undone write may destroy it.
const json *HiveBox::find(const QString &key) const
{
    auto it = m_values.find(textKey(key));
    return it == m_values.end() ? nullptr : &it->second;
}

std::optional<BoxValue> HiveBox::findValue(const QString &key) const
{
    const Key k = textKey(key);
    // change() drops the typed form of a key it touches, so one found here still matches the entry
    // in m_values.
    if (auto typed = m_typed.find(k); typed != m_typed.end())
        return typed->second;
    const json *value = find(key);
    if (!value)
        return std::nullopt;
    return BoxValue::fromBoxJson(*value);
}

QStringList HiveBox::keys() const
{
    QStringList list;
    for (const auto &[key, value] : m_values) {
        // Number keys are skipped here, although length() counts them.
        if (const auto *text = std::get_if<std::string>(&key))
            list.append(QString::fromStdString(*text));
    }
    return list;
}

void HiveBox::put(const QString &key, json value)
{
    change(textKey(key), std::move(value));
}

void HiveBox::remove(const QString &key)
{
    const Key k = textKey(key);
    if (m_values.count(k) == 0)
        return;
    change(k, std::nullopt);
}

HiveBox::Prepared HiveBox::prepare(const QString &key, json value)
{
    Prepared prepared;
    prepared.key = textKey(key);
    prepared.frame = HiveFrame::encode(prepared.key, &value); // may throw: nothing made
    prepared.value = std::move(value);
    return prepared;
}

void HiveBox::put(Prepared prepared)
{
    change(std::move(prepared.key), std::move(prepared.value), std::move(prepared.frame));
}

void HiveBox::change(Key key, std::optional<json> value)
{
    // No value makes a frame that deletes the key. A JSON null is a value like others and stays as
    // an entry.
    QByteArray frame = HiveFrame::encode(key, value ? &*value : nullptr); // may throw: nothing changed yet
    change(std::move(key), std::move(value), std::move(frame));
}

// Applies the change in memory and queues its frame together with what it replaced, so that undo()
// can put that back. The old value is moved out before the new one takes its place, and the key is
// moved last because the lookups still need it.
void HiveBox::change(Key key, std::optional<json> value, QByteArray frame)
{
    Write write;
    write.frame = std::move(frame);
    write.deletes = !value;
    if (auto typed = m_typed.find(key); typed != m_typed.end()) {
        write.previousTyped = std::move(typed->second);
        m_typed.erase(typed);
    }
    auto it = m_values.find(key);
    if (it != m_values.end()) {
        write.previous = std::move(it->second);
        if (value)
            it->second = std::move(*value);
        else
            m_values.erase(it);
    } else if (value) {
        m_values.emplace(key, std::move(*value));
    }
    write.key = std::move(key);
    m_queue.push_back(std::move(write));
    schedule();
}

void HiveBox::schedule()
{
    // One posted call serves all changes made until it runs: ten puts in a row queue ten frames
    // but post once.
    if (m_drainScheduled)
        return;
    if (!QCoreApplication::instance()) {
        drain(); // no event loop to hand the write to
        return;
    }
    m_drainScheduled = true;
    QMetaObject::invokeMethod(
        m_context.get(),
        [this] {
            // Cleared before draining, so that a change made from now on posts a call of its own.
            m_drainScheduled = false;
            drain();
        },
        Qt::QueuedConnection);
}

void HiveBox::flush()
{
    drain();
}

void HiveBox::compactNow()
{
    drain();
    compact();
}

// Writes the queue from the front, so the frames of one key reach the file in the order of its
// changes. The write leaves the queue before it is tried; undo() then finds only later ones there.
void HiveBox::drain()
{
    while (!m_queue.empty()) {
        Write write = std::move(m_queue.front());
        m_queue.pop_front();
        qint64 offset = 0;
        QString error;
        if (!append(write.frame, &offset, &error)) {
            qWarning().noquote() << QStringLiteral("Box \"%1\": writing the entry \"%2\" failed (%3); the entry keeps its "
                                                   "previous value.")
                                        .arg(m_name, HiveFrame::keyText(write.key), error);
            undo(write);
            continue;
        }
        // Asks m_frames, not m_values: only a frame already in the file can be superseded, and
        // memory may be several changes ahead.
        if (m_frames.count(write.key) != 0)
            ++m_deleted;
        if (write.deletes)
            m_frames.erase(write.key);
        else
            m_frames[write.key] = {offset, quint32(write.frame.size())};
        compactIfNeeded();
    }
}

bool HiveBox::append(const QByteArray &frame, qint64 *offset, QString *error)
{
    // The file is closed here when reopening after a compaction failed; each append then tries
    // again. m_end still holds, as it is kept apart from the file.
    if (!m_file.isOpen() && !reopen(error))
        return false;
    // Compaction reads frames all over the file, so the position cannot be relied on to be at the
    // end.
    if (!m_file.seek(m_end)) {
        *error = m_file.errorString();
        return false;
    }
    const qint64 size = frame.size();
    const qint64 allowed = m_writeFault ? std::clamp<qint64>(m_writeFault(size), 0, size) : size;
    const qint64 written = m_file.write(frame.constData(), allowed);
    if (written == size) {
        *offset = m_end;
        m_end += size;
        return true;
    }
    *error = written < 0 || allowed == size ? m_file.errorString() : QStringLiteral("only %1 of %2 bytes were written").arg(written).arg(size);
    // Back to where the frame began; the part that did get written goes too.
    m_file.resize(m_end);
    m_file.seek(m_end);
    return false;
}

// Takes a failed change back. Say an entry is 1, then put to 2 and to 3, and the first write
// fails: the second write's previous value turns from 2 into 1, and readers go on seeing 3. If the
// second fails too, the entry returns to 1, which is what the file holds.
void HiveBox::undo(Write &write)
{
    // A later change of the same key is still queued: it now replaces what this
    // write replaced, and the in-memory value stays the later one.
    for (Write &later : m_queue) {
        if (later.key == write.key) {
            later.previous = std::move(write.previous);
            later.previousTyped = std::move(write.previousTyped);
            return;
        }
    }
    if (write.previous)
        m_values[write.key] = std::move(*write.previous);
    else
        m_values.erase(write.key);
    if (write.previousTyped)
        m_typed[write.key] = std::move(*write.previousTyped);
}

void HiveBox::compactIfNeeded()
{
    const auto live = m_frames.size();
    // With 61 superseded frames, 406 live entries give 0.1502 and compact, while 407 give 0.1499
    // and wait. An empty box is tested first, which avoids dividing by zero.
    if (m_deleted > 60 && (live == 0 || double(m_deleted) / double(live) > 0.15))
        compact();
}

// Copies the latest frame of each key to the ".hivec" file and puts that in place of the box file.
// Offsets, m_end and m_deleted change only once the replacement has succeeded, so after a failure
// they still fit the old file, and a later write can trigger another try.
void HiveBox::compact()
{
    const QString hive = path();
    const QString hivec = companion(".hivec");
    auto warn = [&](const QString &why) {
        qWarning().noquote() << QStringLiteral("Box \"%1\": compaction failed (%2); the box file stays as it was.").arg(m_name, why);
    };

    // The key pointers lead into m_frames, which must not gain or lose entries until the new
    // offsets are stored.
    std::vector<std::pair<FrameRef, const Key *>> live;
    live.reserve(m_frames.size());
    for (const auto &[key, ref] : m_frames)
        live.emplace_back(ref, &key);
    // The map is in key order; sorting by offset copies the frames in the order they have in the
    // file.
    std::sort(live.begin(), live.end(), [](const auto &a, const auto &b) { return a.first.offset < b.first.offset; });

    QFile out(hivec);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        warn(out.errorString());
        return;
    }
    std::vector<qint64> newOffsets;
    newOffsets.reserve(live.size());
    qint64 written = 0;
    for (const auto &[ref, key] : live) {
        QByteArray frame;
        if (m_file.seek(ref.offset))
            frame = m_file.read(ref.length);
        if (frame.size() != qint64(ref.length) || out.write(frame) != frame.size()) {
            out.close();
            QFile::remove(hivec);
            warn(QStringLiteral("copying the live frames"));
            return;
        }
        newOffsets.push_back(written);
        written += ref.length;
    }
    // The copy must be on the disk before it replaces the box file.
    if (!FileOps::flushToDisk(out)) {
        out.close();
        QFile::remove(hivec);
        warn(QStringLiteral("flushing %1").arg(hivec));
        return;
    }
    // Both files are closed first, since some platforms refuse to replace a file that is open.
    out.close();
    m_file.close();
    QString error;
    if (!FileOps::replaceFile(hivec, hive, &error)) {
        QFile::remove(hivec);
        warn(error);
        reopen(&error);
        return;
    }
    FileOps::syncDirectory(m_directory);

    // If a superseded frame took bytes 0 to 19 and live ones of 30 and 40 bytes followed, their
    // offsets go from 20 and 50 to 0 and 30, and m_end becomes 70.
    for (size_t i = 0; i < live.size(); ++i)
        m_frames[*live[i].second].offset = newOffsets[i];
    m_deleted = 0;
    m_end = written;
    // Not fatal: the maps already fit the new file, and the next append() opens it.
    if (!reopen(&error))
        qWarning().noquote() << QStringLiteral("Box \"%1\": cannot reopen %2 after compaction: %3").arg(m_name, hive, error);
}

bool HiveBox::reopen(QString *error)
{
    // QFile's name must not be changed while it is open.
    m_file.close();
    m_file.setFileName(path());
    if (m_file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return true;
    *error = m_file.errorString();
    return false;
}
