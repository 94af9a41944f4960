#include "platform/map/border_mesh.h"

#include "platform/map/projected_ring.h"
#include "service/loader/map_data_loader.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <set>

namespace {

using Ring = std::vector<QPointF>;

std::vector<const Ring *> pointers(const std::vector<Ring> &rings)
{
    std::vector<const Ring *> out;
    for (const Ring &r : rings)
        out.push_back(&r);
    return out;
}

// The ring without its closing point and without repeats in a row.
Ring cycleOf(Ring ring)
{
    ring.erase(std::unique(ring.begin(), ring.end()), ring.end());
    while (ring.size() > 1 && ring.back() == ring.front())
        ring.pop_back();
    return ring;
}

// Whether `b` is `a` started elsewhere (same direction).
bool sameCycle(const Ring &a, const Ring &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t start = 0; start < b.size(); ++start) {
        bool all = true;
        for (std::size_t i = 0; i < a.size() && all; ++i)
            all = a[i] == b[(start + i) % b.size()];
        if (all)
            return true;
    }
    return a.empty();
}

using Edge = std::pair<std::pair<double, double>, std::pair<double, double>>;

Edge edgeOf(QPointF a, QPointF b)
{
    std::pair pa{a.x(), a.y()}, pb{b.x(), b.y()};
    return pa < pb ? Edge{pa, pb} : Edge{pb, pa};
}

std::multiset<Edge> arcEdges(const BorderMesh &mesh)
{
    std::multiset<Edge> edges;
    for (int a = 0; a < mesh.arcCount(); ++a) {
        const Ring &p = mesh.arc(a).points;
        for (std::size_t i = 1; i < p.size(); ++i)
            edges.insert(edgeOf(p[i - 1], p[i]));
    }
    return edges;
}

struct MeshCase {
    const char *name;
    std::vector<Ring> rings;
    int arcs;
};

// ┌──┬──┐   two squares side by side; a third below both (a T at two corners); an island in
// │A │B │   a lake (the lake's hole and the island run along the same loop, one of them
// ├──┴──┤   backwards); a ring given without its closing point, with a repeated point.
// │ C   │
// └─────┘
const MeshCase meshCases[] = {
    {"two squares sharing a side",
     {{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, {{1, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 0}}},
     3},
    {"a T where a third area meets both",
     {{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}},
      {{1, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 0}},
      {{0, 1}, {1, 1}, {2, 1}, {2, 2}, {0, 2}, {0, 1}}},
     6},
    {"an island and the hole it fills",
     {{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}},
      {{1, 1}, {1, 3}, {3, 3}, {3, 1}, {1, 1}},
      {{1, 1}, {3, 1}, {3, 3}, {1, 3}, {1, 1}}},
     2},
    {"no closing point, a point repeated",
     {{{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}}, {{1, 0}, {2, 0}, {2, 1}, {1, 1}}},
     3},
};

} // namespace

TEST(BorderMesh, EveryEdgeIsHeldOnceAndEveryRingIsRebuiltFromItsArcs)
{
    for (const MeshCase &c : meshCases) {
        SCOPED_TRACE(c.name);
        BorderMesh mesh(pointers(c.rings));
        EXPECT_EQ(mesh.arcCount(), c.arcs);

        std::set<Edge> unique;
        for (const Ring &ring : c.rings) {
            const Ring cycle = cycleOf(ring);
            for (std::size_t i = 0; i < cycle.size(); ++i)
                unique.insert(edgeOf(cycle[i], cycle[(i + 1) % cycle.size()]));
        }
        const std::multiset<Edge> held = arcEdges(mesh);
        EXPECT_EQ(held.size(), unique.size()) << "a shared edge is held once";
        EXPECT_EQ(std::set<Edge>(held.begin(), held.end()), unique);

        // A level so fine that nothing is simplified away: the outlines are the rings.
        Ring outline;
        for (int r = 0; r < mesh.ringCount(); ++r) {
            mesh.outline(r, 24, 1e-9, outline);
            EXPECT_TRUE(sameCycle(cycleOf(c.rings[std::size_t(r)]), outline)) << "ring " << r;
        }
    }
}

TEST(BorderMesh, AnArcKnowsTheRingsAlongIt)
{
    const MeshCase &t = meshCases[1];
    BorderMesh mesh(pointers(t.rings));
    int sharedByAAndB = 0, outerOfC = 0;
    for (int a = 0; a < mesh.arcCount(); ++a) {
        const auto &rings = mesh.arc(a).rings;
        if (rings == std::vector<int>{0, 1})
            ++sharedByAAndB;
        if (rings == std::vector<int>{2})
            outerOfC = int(mesh.arc(a).points.size());
    }
    EXPECT_EQ(sharedByAAndB, 1);
    EXPECT_EQ(outerOfC, 4) << "from (2,1) round its far side to (0,1)";
}

TEST(BorderMesh, NeighboursKeepOneBorderWhenSimplified)
{
    // A wiggly border between two areas: simplified hard, both outlines still run through
    // the same points along it, so no crack or overlap opens between them.
    Ring top{{0, 0}}, bottom;
    for (int i = 1; i < 50; ++i)
        top.push_back({i * 0.02, 0.5 + 0.01 * ((i * 7) % 5)});
    Ring border(top.begin() + 1, top.end());
    top = {{0, 0}, {0, 0.5}};
    top.insert(top.end(), border.begin(), border.end());
    top.insert(top.end(), {{1, 0.5}, {1, 0}, {0, 0}});
    bottom = {{0, 0.5}, {0, 1}, {1, 1}, {1, 0.5}};
    bottom.insert(bottom.end(), border.rbegin(), border.rend());
    bottom.push_back({0, 0.5});
    const std::vector<Ring> rings{top, bottom};
    BorderMesh mesh(pointers(rings));

    // At level 0 a unit is 256 px: a 12-px tolerance drops most of the wiggle.
    Ring a, b;
    mesh.outline(0, 0, 12, a);
    mesh.outline(1, 0, 12, b);
    Ring sharedA, sharedB;
    for (const QPointF &p : a)
        if (p.y() >= 0.5 && p.x() > 0 && p.x() < 1)
            sharedA.push_back(p);
    for (const QPointF &p : b)
        if (p.y() >= 0.5 && p.y() < 1 && p.x() > 0 && p.x() < 1)
            sharedB.push_back(p);
    EXPECT_LT(sharedA.size(), border.size());
    std::reverse(sharedB.begin(), sharedB.end());
    EXPECT_EQ(sharedA, sharedB);
}

TEST(BorderMesh, TheSeatsShareTheirBordersEdgeForEdge)
{
    // Neighbouring seats share their border points exactly: every undirected edge of the
    // data is held once, the shared ones too.
    const auto seats = MapDataLoader::loadConstituencies();
    std::vector<std::unique_ptr<ProjectedRing>> projected;
    std::vector<const Ring *> rings;
    for (const auto &seat : seats)
        for (const auto &ring : seat.polygons()) {
            projected.push_back(std::make_unique<ProjectedRing>(ring));
            rings.push_back(&projected.back()->unitPoints());
        }
    BorderMesh mesh(rings);
    std::set<Edge> unique;
    std::size_t total = 0;
    for (const Ring *ring : rings) {
        const Ring cycle = cycleOf(*ring);
        for (std::size_t i = 0; i < cycle.size(); ++i, ++total)
            unique.insert(edgeOf(cycle[i], cycle[(i + 1) % cycle.size()]));
    }
    const std::multiset<Edge> held = arcEdges(mesh);
    EXPECT_EQ(held.size(), unique.size());
    EXPECT_LT(double(unique.size()), 0.7 * double(total)) << "about two in five edges are shared";
}
