/*
 * Reads the overview tree into immutable nodes that are shared through a pointer. fromJson starts
 * read at depth 1; read checks one node, gathers its values in a local Data, calls itself for the
 * children and wraps the Data only once it is complete. A JsonError on the way leaves no partial
 * tree behind.
 */
#include "model/map_tree_model.h"

#include "model/json_read.h"

// The second constructor fills this aggregate by position, and the five child lists have one type:
// reordering them here alone would still compile but swap levels.
struct MapTreeModel::Data {
    QString name;
    QList<Party> parties;
    Children divisions, districts, constituencies, upazillas, unions;
};

// Allocates even for the empty node, because the getters dereference d without a check.
MapTreeModel::MapTreeModel() : d(std::make_shared<Data>()) {}

MapTreeModel::MapTreeModel(QString name, QList<Party> parties, Children divisions, Children districts,
                           Children constituencies, Children upazillas, Children unions)
    : d(std::make_shared<Data>(Data{std::move(name), std::move(parties), std::move(divisions), std::move(districts),
                                    std::move(constituencies), std::move(upazillas), std::move(unions)}))
{
}

const QString &MapTreeModel::name() const { return d->name; }
const QList<Party> &MapTreeModel::parties() const { return d->parties; }
const MapTreeModel::Children &MapTreeModel::divisions() const { return d->divisions; }
const MapTreeModel::Children &MapTreeModel::districts() const { return d->districts; }
const MapTreeModel::Children &MapTreeModel::constituencies() const { return d->constituencies; }
const MapTreeModel::Children &MapTreeModel::upazillas() const { return d->upazillas; }
const MapTreeModel::Children &MapTreeModel::unions() const { return d->unions; }

MapTreeModel MapTreeModel::fromJson(const nlohmann::json &json)
{
    return read(json, 1);
}

namespace {

const nlohmann::json *present(const nlohmann::json &object, const char *key)
{
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

} // namespace

MapTreeModel MapTreeModel::read(const nlohmann::json &json, int depth)
{
    // The root counts as 1, so a node at depth 32 is read and its child at 33 throws, which bounds
    // the recursion.
    if (depth > maxDepth)
        throw JsonError("the overview tree is nested deeper than " + std::to_string(maxDepth) + " levels");
    if (!json.is_object())
        throw JsonError("a tree node is not a JSON object");

    // The id is only checked, not stored; 12.0 and "12" both fail.
    if (const auto *id = present(json, "id"); id && !id->is_number_integer())
        throw JsonError("\"id\" must be a whole number");

    Data data;
    if (const auto *name = present(json, "name")) {
        if (!name->is_string())
            json_read::fail("name", "a text");
        data.name = QString::fromStdString(name->get<std::string>());
    }
    if (const auto *parties = present(json, "parties")) {
        if (!parties->is_array())
            json_read::fail("parties", "a list");
        data.parties.reserve(qsizetype(parties->size()));
        for (const auto &entry : *parties)
            data.parties.append(Party::fromJson(entry));
    }

    // An absent list returns nullopt, [] an empty list. Any of the five keys is accepted at any
    // depth.
    auto children = [&](const char *key) -> Children {
        const auto *list = present(json, key);
        if (!list)
            return std::nullopt;
        if (!list->is_array())
            json_read::fail(key, "a list");
        QList<MapTreeModel> nodes;
        nodes.reserve(qsizetype(list->size()));
        for (const auto &child : *list)
            nodes.append(read(child, depth + 1));
        return nodes;
    };
    data.divisions = children("divisions");
    data.districts = children("districts");
    data.constituencies = children("constituencies");
    data.upazillas = children("upazillas");
    data.unions = children("unions");

    MapTreeModel node;
    node.d = std::make_shared<const Data>(std::move(data));
    return node;
}
