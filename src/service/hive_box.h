#pragma once

// One key-value box: every entry in memory, the file "<name>.hive" only ever
// appended to (see hive_frame.h), "<name>.lock" held exclusively while open and
// "<name>.hivec" present only during a compaction.
//
// A change is applied in memory at once; its frame is queued and appended on the
// next turn of the event loop (or by flush()), one write after another. A write
// that fails is cut off the file and its change undone in memory. After a
// completed write the file is compacted once more than 60 frames have been
// superseded and they outnumber 15% of the live entries.
#include "platform/file_lock.h"
#include "service/hive_frame.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

class QObject;

// Opening failed: lock held, a file error, or a frame the format does not define.
class HiveError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Opening failed because another process holds the box's lock (the files were not read).
class HiveLockedError : public HiveError
{
public:
    using HiveError::HiveError;
};

class HiveBox
{
public:
    // Opens (and when needed repairs) the box `name` in `directory`. Throws HiveError.
    static std::unique_ptr<HiveBox> open(const QString &directory, const QString &name);
    // Writes what is still queued, then closes the files and releases the lock.
    ~HiveBox();

    HiveBox(const HiveBox &) = delete;
    HiveBox &operator=(const HiveBox &) = delete;

    QString name() const { return m_name; }
    QString path() const; // the ".hive" file

    // The entry under a text key, or nullptr. A map key that is not a text (the format
    // allows any value as a key) is given in its text form here; findValue keeps it.
    const nlohmann::json *find(const QString &key) const;
    // The entry with its map keys as they were written (maps with keys of any kind).
    std::optional<BoxValue> findValue(const QString &key) const;
    bool contains(const QString &key) const { return find(key) != nullptr; }
    QStringList keys() const; // text keys, sorted
    int length() const { return int(m_values.size()); }

    // Throw std::invalid_argument (before changing anything) for a key of more than
    // 255 bytes of UTF-8, or a value nested deeper than the box reads back
    // (HiveFrame::maximumDepth). remove() of an absent key writes nothing.
    void put(const QString &key, nlohmann::json value);
    void remove(const QString &key);

    // A value with its frame already encoded. The encoding of a large value is the costly
    // part of a put: prepare() is pure and may run on a worker thread, so that the UI
    // thread only moves the value in and appends the bytes. Throws as put() does.
    struct Prepared {
        HiveFrame::Key key;
        nlohmann::json value;
        QByteArray frame;
    };
    static Prepared prepare(const QString &key, nlohmann::json value);
    void put(Prepared prepared);

    // Writes every queued frame now.
    void flush();
    // Writes what is queued and rewrites the file with the live entries alone, now: what
    // was replaced or removed leaves the disk (a failure is logged; the file stays whole).
    void compactNow();
    int queuedWrites() const { return int(m_queue.size()); }
    // Superseded entries since the last compaction (or the opening).
    int deletedEntries() const { return m_deleted; }

    // Tests: decides how many bytes of a frame of `size` bytes reach the file; fewer
    // than `size` makes that write fail. None: all of them.
    void setWriteFault(std::function<qint64(qint64 size)> fault) { m_writeFault = std::move(fault); }

private:
    using Key = HiveFrame::Key;
    struct FrameRef {
        qint64 offset = 0;
        quint32 length = 0;
    };
    struct Write {
        Key key;
        QByteArray frame;
        bool deletes = false;
        std::optional<nlohmann::json> previous; // the in-memory entry before this change
        std::optional<BoxValue> previousTyped;  // and its typed keys, when it had any
    };

    HiveBox(QString directory, QString name);
    void load();
    void change(Key key, std::optional<nlohmann::json> value);
    void change(Key key, std::optional<nlohmann::json> value, QByteArray frame);
    void schedule();
    void drain();
    bool append(const QByteArray &frame, qint64 *offset, QString *error);
    void undo(Write &write);
    void compactIfNeeded();
    void compact();
    bool reopen(QString *error);
    QString companion(const char *extension) const;

    QString m_directory;
    QString m_name;
    FileLock m_lock;
    QFile m_file;
    qint64 m_end = 0; // where the next frame goes

    std::map<Key, nlohmann::json> m_values; // what readers see
    std::map<Key, BoxValue> m_typed;        // entries read whose maps have keys that are not texts
    std::map<Key, FrameRef> m_frames;       // what the file holds
    int m_deleted = 0;

    std::deque<Write> m_queue;
    bool m_drainScheduled = false;
    std::unique_ptr<QObject> m_context; // posted drains die with the box
    std::function<qint64(qint64)> m_writeFault;
};
