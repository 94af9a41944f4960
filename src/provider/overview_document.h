#pragma once

// The overview tree read from where it comes: the decrypted reply of "/api/map/voterMap"
// or the copy kept in the box. Both readings are pure and run on a worker thread (a
// real tree has some thousands of nodes, a hostile one anything), so that nothing but
// the finished tree reaches the UI thread.
//
// A reply is refused (ApiError, explained in plain Bangla) when it is larger than a tree
// can sensibly be, is not a JSON object, breaks the node format, or holds no division at
// all: such a reply must not replace the tree the worker already has.
//
// What is kept of an accepted reply is the tree as it was read (storedForm), never the
// reply's own text: keys the reader ignores may hold anything (megabytes of padding, maps
// nested beyond what the stored reading follows, numbers the box keeps only as reals), and
// a copy that the next offline start refuses, or opens for seconds, is worse than none.
// The stored form holds what the offline reading accepts, by construction.
#include "model/box_value.h"
#include "model/map_tree_model.h"
#include "service/hive_box.h"

#include <QList>
#include <QString>
#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

class QObject;

struct OverviewDocument {
    // The service's tree: 8 divisions, 64 districts, 300 seats, some 500 upazilas and
    // 4,500 unions, each with a handful of party entries; the bounds leave ample room.
    static constexpr std::size_t maxTextBytes = 16 * 1024 * 1024;
    static constexpr std::size_t maxObjects = 250'000;
    static constexpr std::size_t maxKeysPerObject = 1'000;
    // The stored form's frame: the sample tree takes about 1 MB; a real one, with nine
    // unions an upazila, some 2 MB. A tree beyond this is refused rather than kept, as
    // every later start opens the box with it on the UI thread.
    static constexpr std::size_t maxStoredBytes = 8 * 1024 * 1024;

    static inline const QString emptyTreeText =
        QStringLiteral("সার্ভার থেকে আসা মানচিত্রের ডেটায় কোনো এলাকা নেই। পরে আবার চেষ্টা করুন।");
    static inline const QString unreadableTreeText =
        QStringLiteral("সার্ভার থেকে আসা মানচিত্রের ডেটা পড়া যায়নি। পরে আবার চেষ্টা করুন; বারবার এমন হলে অ্যাডমিনকে জানান।");
    static inline const QString tooLargeText =
        QStringLiteral("সার্ভার থেকে আসা মানচিত্রের ডেটা অস্বাভাবিক বড়, তাই নেওয়া হয়নি। বারবার এমন হলে অ্যাডমিনকে জানান।");

    MapTreeModel tree;
    QList<MapTreeModel> seats; // MapTreeLoader::getAllConstituencies(tree)
    // What goes under `key` (the reply only): storedForm(tree), its frame encoded on the
    // worker that read the reply.
    std::optional<HiveBox::Prepared> stored;

    // The reply's UTF-8 text: bounded, parsed, read and checked as told above. Keys that
    // no node or party reader takes are skipped while parsing, so padding under them is
    // never built in memory. The stored form is prepared under `key`.
    static OverviewDocument fromReply(const std::string &text, const QString &key = QStringLiteral("treeJson"));
    // The tree as JSON with only what the reader takes: "name" (when not empty),
    // "parties" (when any) with each party's "name" and "percentage", and the child lists
    // that are present. fromJson of it gives the same tree; an "id" is checked, not kept.
    static nlohmann::json storedForm(const MapTreeModel &tree);
    // The stored value as the box gives it back (anything that is not a map reads as the
    // empty tree, as nothing stored does). Throws ApiError beyond the bounds or for a node
    // the reader refuses; an empty tree is accepted here. `stored` stays empty.
    static OverviewDocument fromStored(const BoxValue &value);

    // Reads `stored` (fromStored) on a worker thread and hands the document, or the text
    // telling why there is none, to `done` on the UI thread, unless `receiver` has gone by
    // then. Throws when no worker could be started.
    using StoredRead = std::function<void(std::optional<OverviewDocument> document, const QString &error)>;
    static void readStoredOffThread(BoxValue stored, QObject *receiver, StoredRead done);

    // Every map of `value` made text-keyed, to any depth (keys in their text form; a repeated
    // text form keeps the first place and the later value); lists that are map values are
    // new lists with their maps converted, lists inside lists are shared; anything that is
    // not a map gives an empty map. Throws std::runtime_error beyond MapTreeModel::maxDepth.
    static BoxValue convertToMap(const BoxValue &value);

    // A tree that has something to show: at least one division.
    static bool isUsable(const MapTreeModel &tree);
};
