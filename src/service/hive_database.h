#pragma once

// The program's key-value box "velmora_db" in the documents folder, opened once at
// start-up and kept open until the process ends.
#include "service/hive_box.h"

#include <QString>
#include <nlohmann/json.hpp>

class HiveDatabase
{
public:
    static constexpr const char *boxName = "velmora_db";

    // Opens the box in Paths::documents(), repairing a damaged end. Throws
    // std::runtime_error (HiveError) with the reason when it cannot be opened: the
    // lock is held by another process, a file error, or a frame of a type the box
    // format does not define. Does nothing when the box is already open.
    static void initialize();

    // The stored value; an empty list when the key is absent or its value is null.
    static nlohmann::json get(const QString &key);
    // Changes the entry in memory at once; the frame is written afterwards.
    static void set(const QString &key, const nlohmann::json &value);

    // The open box. Throws std::logic_error before initialize().
    static HiveBox &box();
    static bool isOpen();

    // Tests: write what is queued, close the box and release its lock, so that the
    // next initialize() reads the file again.
    static void closeForTests();
};
