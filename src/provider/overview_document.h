#pragma once

// The overview tree read from where it comes: the decrypted reply of "/api/map/voterMap"
// or the copy kept in the box. Both readings are pure and run on a worker thread (a
// real tree has some thousands of nodes, a hostile one anything), so that nothing but
// the finished tree reaches the UI thread.
//
// A reply is refused (ApiError, explained in plain Bangla) when it is larger than a tree
// can sensibly be, is not a JSON object, breaks the node format, or holds no division at
// all: such a reply must not replace the tree the worker already has.
#include "model/box_value.h"
#include "model/map_tree_model.h"

#include <QList>
#include <QString>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

struct OverviewDocument {
    // The service's tree: 8 divisions, 64 districts, 300 seats, some 500 upazilas and
    // 4,500 unions, each with a handful of party entries; the bounds leave ample room.
    static constexpr std::size_t maxTextBytes = 16 * 1024 * 1024;
    static constexpr std::size_t maxObjects = 250'000;
    static constexpr std::size_t maxKeysPerObject = 1'000;

    static inline const QString emptyTreeText =
        QStringLiteral("সার্ভার থেকে আসা মানচিত্রের ডেটায় কোনো এলাকা নেই। পরে আবার চেষ্টা করুন।");
    static inline const QString unreadableTreeText =
        QStringLiteral("সার্ভার থেকে আসা মানচিত্রের ডেটা পড়া যায়নি। পরে আবার চেষ্টা করুন; বারবার এমন হলে অ্যাডমিনকে জানান।");
    static inline const QString tooLargeText =
        QStringLiteral("সার্ভার থেকে আসা মানচিত্রের ডেটা অস্বাভাবিক বড়, তাই নেওয়া হয়নি। বারবার এমন হলে অ্যাডমিনকে জানান।");

    MapTreeModel tree;
    QList<MapTreeModel> seats; // MapTreeLoader::getAllConstituencies(tree)
    nlohmann::json stored;     // what goes under "treeJson" (the reply only)

    // The reply's UTF-8 text: bounded, parsed, read and checked as told above.
    static OverviewDocument fromReply(const std::string &text);
    // The stored value as the box gives it back (anything that is not a map reads as the
    // empty tree, as nothing stored does). Throws ApiError beyond the bounds or for a node
    // the reader refuses; an empty tree is accepted here. `stored` stays empty.
    static OverviewDocument fromStored(const BoxValue &value);

    // A tree that has something to show: at least one division.
    static bool isUsable(const MapTreeModel &tree);
};
