/*
 * Projects rings into unit coordinates, thins them for whole zoom levels and keeps the results
 * from one polygon list to the next. ProjectedRingCache::ring finds or makes the entry for a point
 * list by its data address; the entry's simplified then runs simplifyLine on the projected points
 * at the first request for a level. Each entry holds a copy of its source list, which keeps that
 * address from being reused. nextGeneration ages the entries, and a reference from ring ends when
 * its entry is dropped.
 */
#include "platform/map/projected_ring.h"

#include "platform/map/web_mercator.h"

#include <cmath>

ProjectedRing::ProjectedRing(const GeoFeatureModel::Ring &ring) : m_source(ring)
{
    m_unit.reserve(ring.size());
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool any = false;
    for (const LatLng &p : ring) {
        if (!std::isfinite(p.latitude) || !std::isfinite(p.longitude))
            continue; // a point we cannot place is left out of the drawing
        const QPointF u = WebMercator::toUnit(p);
        m_unit.push_back(u);
        // The first placed point seeds the box; starting from the zeros would stretch it to the
        // corner of the unit square.
        if (!any) {
            minX = maxX = u.x();
            minY = maxY = u.y();
            any = true;
        } else {
            minX = std::min(minX, u.x());
            maxX = std::max(maxX, u.x());
            minY = std::min(minY, u.y());
            maxY = std::max(maxY, u.y());
        }
    }
    if (any)
        m_box = QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
}

const std::vector<QPointF> &ProjectedRing::simplified(int level, double tolerancePx)
{
    // Results are filed by level alone, so tolerancePx counts only at the first request for a
    // level. References returned earlier stay valid, since adding to a std::map moves no entry.
    auto it = m_simplified.find(level);
    if (it != m_simplified.end())
        return it->second;
    // Turns pixels into unit lengths; each level up halves the tolerance, so more points survive.
    const double tolerance = tolerancePx / WebMercator::worldSize(level);
    return m_simplified.emplace(level, simplifyLine(m_unit, tolerance)).first->second;
}

namespace {

double segmentDistanceSquared(const QPointF &p, const QPointF &a, const QPointF &b)
{
    double x = a.x(), y = a.y();
    double dx = b.x() - x, dy = b.y() - y;
    // A closed ring starts with first and last point equal; the segment then has no length, and
    // the distance to `a` is used instead of dividing by zero.
    if (dx != 0 || dy != 0) {
        // The place of the nearest point along the segment, 0 at `a` and 1 at `b`. For a (0,0), b
        // (4,0) and p (1,2) it is 0.25, giving (1,0) and a squared distance of 4.
        const double t = ((p.x() - x) * dx + (p.y() - y) * dy) / (dx * dx + dy * dy);
        if (t > 1) {
            x = b.x();
            y = b.y();
        } else if (t > 0) {
            x += dx * t;
            y += dy * t;
        }
    }
    dx = p.x() - x;
    dy = p.y() - y;
    return dx * dx + dy * dy;
}

} // namespace

std::vector<QPointF> simplifyLine(const std::vector<QPointF> &points, double tolerance)
{
    const std::size_t n = points.size();
    if (n <= 2)
        return points;
    const double sqTolerance = tolerance * tolerance;

    // Close neighbours first (cheap), then Douglas–Peucker with an explicit stack.
    std::vector<QPointF> radial;
    radial.reserve(n);
    // GCC 12 at -O3 sees the reallocation this push can never reach (the room is reserved)
    // free a pointer it cannot place on the heap: a -Wfree-nonheap-object false alarm.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
#endif
    radial.push_back(points.front());
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    for (std::size_t i = 1; i + 1 < n; ++i) {
        // Measured from the last kept point, not the previous one, so small steps add up: with
        // tolerance 1, points at 0, 0.6 and 1.2 lose only the middle one.
        const QPointF d = points[i] - radial.back();
        if (d.x() * d.x() + d.y() * d.y() > sqTolerance)
            radial.push_back(points[i]);
    }
    radial.push_back(points.back());

    const std::size_t m = radial.size();
    if (m <= 2)
        return radial;
    std::vector<char> keep(m, 0);
    keep[0] = keep[m - 1] = 1;
    std::vector<std::pair<std::size_t, std::size_t>> stack{{0, m - 1}};
    while (!stack.empty()) {
        const auto [first, last] = stack.back();
        stack.pop_back();
        // Starting at the tolerance leaves index at 0 unless some point lies farther out. 0 can
        // mean "none" because inner points start at 1.
        double maxSq = sqTolerance;
        std::size_t index = 0;
        for (std::size_t i = first + 1; i < last; ++i) {
            const double sq = segmentDistanceSquared(radial[i], radial[first], radial[last]);
            if (sq > maxSq) {
                maxSq = sq;
                index = i;
            }
        }
        if (index) {
            keep[index] = 1;
            // Only spans that still have inner points are pushed, so the stack runs empty.
            if (index - first > 1)
                stack.emplace_back(first, index);
            if (last - index > 1)
                stack.emplace_back(index, last);
        }
    }
    std::vector<QPointF> out;
    out.reserve(m);
    // Spans are handled out of order; collecting by the marks restores the order of the outline.
    for (std::size_t i = 0; i < m; ++i)
        if (keep[i])
            out.push_back(radial[i]);
    return out;
}

ProjectedRing &ProjectedRingCache::ring(const GeoFeatureModel::Ring &points)
{
    const void *key = points.constData();
    auto it = m_entries.find(key);
    // An address match with a different length counts as a miss, and the entry is replaced below.
    if (it != m_entries.end() && it->second.ring->source().size() == points.size()) {
        it->second.lastUsed = m_generation;
        return *it->second.ring;
    }
    Entry entry{std::make_unique<ProjectedRing>(points), m_generation};
    // Refers to the ring on the heap, which stays put when the entry is moved or the map rehashes.
    ProjectedRing &ref = *entry.ring;
    m_entries[key] = std::move(entry);
    return ref;
}

void ProjectedRingCache::nextGeneration()
{
    ++m_generation;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // With 8 generations kept, a ring last used in generation 10 survives 18 and goes at 19.
        if (m_generation - it->second.lastUsed > m_keep)
            it = m_entries.erase(it);
        else
            ++it;
    }
}
