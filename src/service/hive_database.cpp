/*
 * Keeps the program's single box in a function-local static and hands reads and writes on to it.
 * initialize() has to come first, since box(), through which the reads and writes go, throws
 * without an open box. When opening fails for any reason but the lock, the files are renamed and a
 * fresh box is opened; a second static remembers the kept file and whether its notice is still to
 * be given.
 */
#include "service/hive_database.h"

#include "platform/file_lock.h"
#include "platform/file_ops.h"
#include "platform/paths.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <stdexcept>

namespace {

std::unique_ptr<HiveBox> &openBox()
{
    static std::unique_ptr<HiveBox> box;
    return box;
}

struct SetAside {
    std::optional<QString> file;
    bool noticePending = false;
};

SetAside &setAside()
{
    static SetAside s;
    return s;
}

// Moves the box's files out of the way under the lock; the name of the kept ".hive" file
// (or of the ".hivec" when only that one was there). Throws HiveError when there is
// nothing to move or a file cannot be moved.
QString moveAside(const QString &directory, const QString &name, const QString &why)
{
    const QString base = directory + QLatin1Char('/') + name;
    FileLock lock;
    QString lockError;
    bool heldElsewhere = false;
    if (!lock.tryLock(base + QStringLiteral(".lock"), &lockError, &heldElsewhere)) {
        if (heldElsewhere)
            throw HiveLockedError(lockError.toStdString());
        throw HiveError(why.toStdString());
    }
    // A common stem for both files: each gets its own extension appended, so a moved pair can
    // still be told to belong together.
    const QString kept = FileOps::damagedCopyName(base, {QStringLiteral(".hive"), QStringLiteral(".hivec")});

    std::optional<QString> first;
    // The ".hive" file comes first, so its name is the one returned when both exist.
    for (const char *extension : {".hive", ".hivec"}) {
        const QString from = base + QLatin1String(extension);
        if (!QFileInfo::exists(from))
            continue;
        const QString to = kept + QLatin1String(extension);
        // QFile::rename() does not overwrite, so an existing file of that name makes this fail
        // rather than be lost.
        if (!QFile::rename(from, to))
            throw HiveError(QString(why + QStringLiteral("; moving %1 aside failed as well").arg(from)).toStdString());
        if (!first)
            first = to;
    }
    if (!first)
        throw HiveError(why.toStdString()); // nothing on disk to blame
    return *first;
}

} // namespace

void HiveDatabase::initialize()
{
    if (openBox())
        return;
    const QString directory = Paths::documents();
    // The name is already lower case, so the paths moveAside() builds match those of HiveBox,
    // which lowers it.
    const QString name = QString::fromLatin1(boxName);
    setAside() = {};
    try {
        openBox() = HiveBox::open(directory, name);
        return;
    } catch (const HiveLockedError &) {
        throw; // another instance runs: its box is fine
    } catch (const std::exception &e) {
        const QString why = QString::fromUtf8(e.what());
        const QString kept = moveAside(directory, name, why);
        qWarning().noquote() << QStringLiteral("%1; the box was kept as %2 and starts empty.").arg(why, kept);
        // Recorded before the second opening, so the kept file stays known even if that one
        // throws.
        setAside() = {kept, true};
    }
    // A failure here goes to the caller; nothing is moved a second time.
    openBox() = HiveBox::open(directory, name);
}

std::optional<QString> HiveDatabase::setAsideFile()
{
    return setAside().file;
}

bool HiveDatabase::takeSetAsideNotice()
{
    const bool pending = setAside().noticePending;
    // Only the notice is used up; setAsideFile() goes on naming the file.
    setAside().noticePending = false;
    return pending;
}

nlohmann::json HiveDatabase::get(const QString &key)
{
    const nlohmann::json *value = box().find(key);
    // An absent key and a stored null look the same to the caller; HiveBox::contains() tells them
    // apart.
    if (!value || value->is_null())
        return nlohmann::json::array();
    return *value;
}

BoxValue HiveDatabase::getValue(const QString &key)
{
    std::optional<BoxValue> value = box().findValue(key);
    if (!value || value->kind() == BoxValue::Kind::null)
        return BoxValue::list({});
    return std::move(*value);
}

void HiveDatabase::set(const QString &key, const nlohmann::json &value)
{
    box().put(key, value);
}

void HiveDatabase::set(HiveBox::Prepared prepared)
{
    box().put(std::move(prepared));
}

HiveBox &HiveDatabase::box()
{
    if (!openBox())
        throw std::logic_error("HiveDatabase::initialize() has not opened the box");
    return *openBox();
}

bool HiveDatabase::isOpen()
{
    return openBox() != nullptr;
}

void HiveDatabase::closeForTests()
{
    // Destroying the box writes its queue, closes the file and releases the lock.
    openBox().reset();
    setAside() = {};
}
