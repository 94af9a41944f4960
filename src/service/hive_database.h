#pragma once

// The program's key-value box "velmora_db" in the documents folder, opened once at
// start-up and kept open until the process ends.
#include "service/hive_box.h"

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

class HiveDatabase
{
public:
    static constexpr const char *boxName = "velmora_db";

    // Opens the box in Paths::documents(), repairing a damaged end. Does nothing when the
    // box is already open.
    //
    // A box that cannot be opened for any reason but the lock (a frame the format does not
    // define, a file error) must not stop every later start: its files are moved aside as
    // "velmora_db.damaged-<time>.hive" (and ".hivec"), a warning is logged, and an empty
    // box is opened; setAsideFile() then names the kept file. Throws HiveLockedError when
    // another process holds the box, and HiveError when even the empty box cannot be
    // opened (or the files cannot be moved).
    static void initialize();

    // The damaged box file moved aside by the last initialize(), if any.
    static std::optional<QString> setAsideFile();
    // True once after a box was moved aside: the worker is told about it once.
    static bool takeSetAsideNotice();

    // The stored value; an empty list when the key is absent or its value is null. Map
    // keys that are not texts come in their text form ("5", "null").
    static nlohmann::json get(const QString &key);
    // The same with every map's keys as they were written: maps with keys of any kind.
    // Throws std::runtime_error for a value nested beyond what BoxValue takes.
    static BoxValue getValue(const QString &key);
    // Changes the entry in memory at once; the frame is written afterwards.
    static void set(const QString &key, const nlohmann::json &value);
    // The same with the frame encoded beforehand (HiveBox::prepare, any thread).
    static void set(HiveBox::Prepared prepared);

    // The open box. Throws std::logic_error before initialize().
    static HiveBox &box();
    static bool isOpen();

    // Tests: write what is queued, close the box and release its lock, so that the
    // next initialize() reads the file again.
    static void closeForTests();
};
