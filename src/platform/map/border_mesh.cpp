#include "platform/map/border_mesh.h"

#include "platform/map/projected_ring.h"
#include "platform/map/web_mercator.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <unordered_map>

namespace {

struct PointKey {
    std::uint64_t x;
    std::uint64_t y;
    bool operator==(const PointKey &) const = default;
};

struct PointKeyHash {
    std::size_t operator()(const PointKey &k) const noexcept
    {
        return std::size_t(k.x * 0x9E3779B97F4A7C15ull ^ (k.y + 0x632BE59BD9B4E019ull + (k.x << 6) + (k.x >> 2)));
    }
};

struct PairHash {
    std::size_t operator()(const std::pair<int, int> &p) const noexcept
    {
        return std::size_t(std::uint64_t(std::uint32_t(p.first)) << 32 | std::uint32_t(p.second)) * 0x9E3779B97F4A7C15ull;
    }
};

PointKey keyOf(const QPointF &p)
{
    // +0.0 and -0.0 are the same place.
    return {std::bit_cast<std::uint64_t>(p.x() + 0.0), std::bit_cast<std::uint64_t>(p.y() + 0.0)};
}

} // namespace

BorderMesh::BorderMesh(const std::vector<const std::vector<QPointF> *> &rings)
{
    // Vertices by exact position; each ring as a cycle of vertex ids without repeats in a row.
    std::unordered_map<PointKey, int, PointKeyHash> ids;
    std::vector<QPointF> positions;
    std::vector<std::vector<int>> cycles(rings.size());
    for (std::size_t r = 0; r < rings.size(); ++r) {
        std::vector<int> &cycle = cycles[r];
        cycle.reserve(rings[r]->size());
        for (const QPointF &p : *rings[r]) {
            auto [it, added] = ids.try_emplace(keyOf(p), int(positions.size()));
            if (added)
                positions.push_back(p);
            if (cycle.empty() || cycle.back() != it->second)
                cycle.push_back(it->second);
        }
        while (cycle.size() > 1 && cycle.back() == cycle.front())
            cycle.pop_back(); // the closing point
        if (cycle.size() < 2)
            cycle.clear();
    }

    // A junction is where the rings meeting at a vertex do not all go on the same way: a
    // vertex with other than two neighbours, or where a ring turns back on itself.
    std::vector<std::vector<int>> neighbours(positions.size());
    std::vector<char> junction(positions.size(), 0);
    auto link = [&](int a, int b) {
        auto &list = neighbours[std::size_t(a)];
        if (std::find(list.begin(), list.end(), b) == list.end())
            list.push_back(b);
    };
    for (const auto &cycle : cycles) {
        const std::size_t n = cycle.size();
        for (std::size_t i = 0; i < n; ++i) {
            const int prev = cycle[(i + n - 1) % n], here = cycle[i], next = cycle[(i + 1) % n];
            link(here, next);
            link(here, prev);
            if (prev == next)
                junction[std::size_t(here)] = 1;
        }
    }
    for (std::size_t v = 0; v < positions.size(); ++v)
        if (neighbours[v].size() != 2)
            junction[v] = 1;

    // Between two junctions the way is forced, so a run is known by its first two vertices
    // in the direction chosen for it (from the smaller end; a loop from its smallest vertex
    // towards the smaller neighbour).
    std::unordered_map<std::pair<int, int>, int, PairHash> arcByStart;
    m_ringArcs.resize(rings.size());
    std::vector<int> run;
    auto addRun = [&](int ring) {
        const bool loop = run.front() == run.back();
        bool reversed = false;
        if (loop)
            reversed = run[run.size() - 2] < run[1];
        else
            reversed = run.back() < run.front();
        const std::pair<int, int> start =
            reversed ? std::pair{run.back(), run[run.size() - 2]} : std::pair{run.front(), run[1]};
        auto [it, added] = arcByStart.try_emplace(start, int(m_arcs.size()));
        if (added) {
            Arc arc;
            arc.points.reserve(run.size());
            if (reversed)
                for (auto v = run.rbegin(); v != run.rend(); ++v)
                    arc.points.push_back(positions[std::size_t(*v)]);
            else
                for (int v : run)
                    arc.points.push_back(positions[std::size_t(v)]);
            double minX = arc.points[0].x(), maxX = minX, minY = arc.points[0].y(), maxY = minY;
            for (const QPointF &p : arc.points) {
                minX = std::min(minX, p.x());
                maxX = std::max(maxX, p.x());
                minY = std::min(minY, p.y());
                maxY = std::max(maxY, p.y());
            }
            arc.box = QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
            m_arcs.push_back(std::move(arc));
        }
        auto &owners = m_arcs[std::size_t(it->second)].rings;
        if (owners.empty() || owners.back() != ring)
            owners.push_back(ring);
        m_ringArcs[std::size_t(ring)].push_back({it->second, reversed});
    };

    for (std::size_t r = 0; r < cycles.size(); ++r) {
        const std::vector<int> &cycle = cycles[r];
        const std::size_t n = cycle.size();
        if (n == 0)
            continue;
        std::size_t first = n;
        for (std::size_t i = 0; i < n; ++i) {
            if (junction[std::size_t(cycle[i])]) {
                first = i;
                break;
            }
        }
        if (first == n) {
            // No junction: the ring is one loop, started at its smallest vertex.
            first = std::size_t(std::min_element(cycle.begin(), cycle.end()) - cycle.begin());
            run.clear();
            for (std::size_t k = 0; k <= n; ++k)
                run.push_back(cycle[(first + k) % n]);
            addRun(int(r));
            continue;
        }
        run.assign(1, cycle[first]);
        for (std::size_t k = 1; k <= n; ++k) {
            const int v = cycle[(first + k) % n];
            run.push_back(v);
            if (junction[std::size_t(v)]) {
                addRun(int(r));
                run.assign(1, v);
            }
        }
    }
}

const std::vector<std::vector<QPointF>> &BorderMesh::simplified(int level, double tolerancePx)
{
    const auto key = std::pair{level, tolerancePx};
    auto it = m_simplified.find(key);
    if (it != m_simplified.end())
        return it->second;
    const double tolerance = tolerancePx / WebMercator::worldSize(level);
    std::vector<std::vector<QPointF>> arcs;
    arcs.reserve(m_arcs.size());
    for (const Arc &arc : m_arcs)
        arcs.push_back(simplifyLine(arc.points, tolerance));
    return m_simplified.emplace(key, std::move(arcs)).first->second;
}

void BorderMesh::outline(int ring, int level, double tolerancePx, std::vector<QPointF> &out)
{
    out.clear();
    const auto &arcs = simplified(level, tolerancePx);
    for (const ArcUse &use : m_ringArcs[std::size_t(ring)]) {
        const std::vector<QPointF> &points = arcs[std::size_t(use.arc)];
        // Each arc ends where the next one starts: its last point is left to the next.
        if (use.reversed)
            out.insert(out.end(), points.rbegin(), points.rend() - 1);
        else
            out.insert(out.end(), points.begin(), points.end() - 1);
    }
}
