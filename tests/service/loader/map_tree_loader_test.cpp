/*
 * Checks three queries on a tree of MapTreeModel nodes: the upazilas below a district's seats, the
 * party with the largest share, and the list of seats below the root. The helpers build small
 * trees by hand, and results are mostly compared as lists of names, which makes order and repeats
 * visible. Some nodes carry children at levels the query should pass over, so a wrong path through
 * the tree adds a name to the result.
 */
#include "service/loader/map_tree_loader.h"

#include <gtest/gtest.h>

namespace {

MapTreeModel named(const QString &name, QList<Party> parties = {})
{
    return MapTreeModel(name, std::move(parties));
}

MapTreeModel seat(const QString &name, std::optional<QList<MapTreeModel>> upazilas)
{
    // After the name and parties, the constructor takes divisions, districts, constituencies and
    // upazilas in that order. A seat fills only the last, and nullopt means that it has no such
    // list.
    return MapTreeModel(name, {}, std::nullopt, std::nullopt, std::nullopt, std::move(upazilas));
}

QStringList names(const QList<MapTreeModel> &nodes)
{
    QStringList out;
    for (const auto &n : nodes)
        out << n.name();
    return out;
}

// Names the parties P1, P2 and so on by position, so the expected name tells which of several
// equal shares was picked.
std::optional<QString> winner(const QList<double> &shares)
{
    QList<Party> parties;
    for (int i = 0; i < shares.size(); ++i)
        parties.append({QStringLiteral("P%1").arg(i + 1), shares[i]});
    const auto p = MapTreeLoader::getDominantParty(named("x", parties));
    return p ? std::optional<QString>(p->name) : std::nullopt;
}

} // namespace

TEST(MapTreeLoaderTest, UpazilasOfADistrictComeFromItsSeatsInOrder)
{
    // Seat A has no list and adds nothing, B gives P and Q, and C gives Q and R. Q therefore
    // appears twice, and the district's own child "Own" is left out.
    const MapTreeModel district("D", {}, std::nullopt, std::nullopt,
                                QList<MapTreeModel>{seat("A", std::nullopt), seat("B", QList{named("P"), named("Q")}),
                                                    seat("C", QList{named("Q"), named("R")})},
                                QList{named("Own")});
    const auto upazilas = MapTreeLoader::getUpazilasFlattened(district);
    // Repeats are kept. The first result belongs to seat B at index 1, as A contributed nothing.
    EXPECT_EQ(names(upazilas), (QStringList{"P", "Q", "Q", "R"}));
    // The tree's own nodes, not copies.
    EXPECT_TRUE(upazilas[0].isSameNode((*(*district.constituencies())[1].upazillas())[0]));

    EXPECT_TRUE(MapTreeLoader::getUpazilasFlattened(MapTreeModel()).isEmpty());
    const MapTreeModel ownOnly("D", {}, std::nullopt, std::nullopt, std::nullopt, QList{named("Own")});
    EXPECT_TRUE(MapTreeLoader::getUpazilasFlattened(ownOnly).isEmpty());
}

TEST(MapTreeLoaderTest, DominantPartyPrefersTheLaterOfEqualShares)
{
    struct Case {
        QList<double> shares;
        std::optional<QString> expected;
    };
    // All results fit one rule: the current pick stays only while its share is strictly greater
    // than the next. In {50, 40, 50}, P1 beats P2 but not P3. With {60, NaN} the comparison is
    // false, so P2 wins. No parties give no value.
    const Case cases[] = {
        {{40, 40}, "P2"},
        {{50, 40, 50}, "P3"},
        {{20, 60, 10}, "P2"},
        {{7}, "P1"},
        {{0, 0, 0}, "P3"},
        {{}, std::nullopt},
        {{60, std::nan("")}, "P2"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(winner(c.shares), c.expected) << c.shares.size();
}

TEST(MapTreeLoaderTest, SeatListWalksDivisionsAndDistrictsOnly)
{
    const MapTreeModel d1("D1", {}, std::nullopt, std::nullopt, QList{named("S1"), named("S2")});
    // A district without seats and, below, a division without districts must both be passed over.
    const MapTreeModel d2("D2", {}, std::nullopt, std::nullopt, std::nullopt);
    const MapTreeModel d3("D3", {}, std::nullopt, std::nullopt, QList{named("S1")});
    const MapTreeModel div1("V1", {}, std::nullopt, QList{d1, d2},
                            QList{named("under a division")}); // skipped
    const MapTreeModel div2("V2", {}, std::nullopt, std::nullopt);
    const MapTreeModel div3("V3", {}, std::nullopt, QList{d3});
    const MapTreeModel root("BD", {}, QList{div1, div2, div3}, std::nullopt, QList{named("under the root")});
    // D1 gives S1 and S2, and D3 gives S1 again; seats of the same name are not merged.
    EXPECT_EQ(names(MapTreeLoader::getAllConstituencies(root)), (QStringList{"S1", "S2", "S1"}));
    EXPECT_TRUE(MapTreeLoader::getAllConstituencies(MapTreeModel()).isEmpty());
}
