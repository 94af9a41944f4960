#pragma once

// One node of the overview tree from "/api/map/voterMap": an area's name, its party
// shares and its child lists. The tree runs country -> divisions -> districts ->
// constituencies -> upazillas -> unions; any child list may be absent, which is not
// the same as empty. Nodes never change once made and are shared by value: a copy
// refers to the same node (and its lists) as the original.
#include "model/party_stat_model.h"

#include <QList>
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

class MapTreeModel
{
public:
    using Children = std::optional<QList<MapTreeModel>>;

    // The deepest document the reader follows; the service's tree has six levels.
    static constexpr int maxDepth = 32;

    // The empty tree node: empty name, no parties, the five child lists absent.
    MapTreeModel();
    MapTreeModel(QString name, QList<Party> parties, Children divisions = std::nullopt,
                 Children districts = std::nullopt, Children constituencies = std::nullopt,
                 Children upazillas = std::nullopt, Children unions = std::nullopt);

    // Reads the whole tree. "id" must be an integer when present, "name" a text,
    // "parties" a list of party objects, the five child lists lists of node objects
    // (missing or null: absent); other keys are ignored. One bad value anywhere, or
    // nesting beyond maxDepth, throws JsonError and returns nothing.
    static MapTreeModel fromJson(const nlohmann::json &json);

    const QString &name() const;
    const QList<Party> &parties() const;
    const Children &divisions() const;
    const Children &districts() const;
    const Children &constituencies() const;
    const Children &upazillas() const;
    const Children &unions() const;

    // The same node (not merely an equal one).
    bool isSameNode(const MapTreeModel &other) const { return d == other.d; }

private:
    struct Data;
    static MapTreeModel read(const nlohmann::json &json, int depth);
    std::shared_ptr<const Data> d;
};
