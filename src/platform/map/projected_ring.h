#pragma once

// The drawing side of a ring, computed once and kept: its points in the unit square of
// Web Mercator (independent of the zoom), their box, and the outline simplified for each
// whole zoom level asked for. Rings are known by the data of their (shared) point list,
// so a polygon list made anew from the same features finds its rings already projected.
#include "model/geo_feature_model.h"

#include <QPointF>
#include <QRectF>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class ProjectedRing
{
public:
    explicit ProjectedRing(const GeoFeatureModel::Ring &ring);

    const GeoFeatureModel::Ring &source() const { return m_source; }
    const std::vector<QPointF> &unitPoints() const { return m_unit; }
    // Box of the unit points; empty for a ring without finite points.
    const QRectF &unitBox() const { return m_box; }

    // The outline simplified to `tolerancePx` at whole zoom `level`, in unit coordinates;
    // computed at the first ask and kept.
    const std::vector<QPointF> &simplified(int level, double tolerancePx = 0.3);
    bool hasSimplified(int level) const { return m_simplified.contains(level); }

private:
    GeoFeatureModel::Ring m_source; // keeps the list's data (and so its address) alive
    std::vector<QPointF> m_unit;
    QRectF m_box;
    std::map<int, std::vector<QPointF>> m_simplified;
};

// Douglas–Peucker on `points` with `tolerance` in their own units. The first and last
// points always stay.
std::vector<QPointF> simplifyLine(const std::vector<QPointF> &points, double tolerance);

// Projected rings by the data of their point lists. Entries not asked for during the last
// `keepGenerations` generations are dropped at the next generation.
class ProjectedRingCache
{
public:
    explicit ProjectedRingCache(int keepGenerations = 8) : m_keep(keepGenerations) {}

    ProjectedRing &ring(const GeoFeatureModel::Ring &points);
    // Starts a new generation (a new polygon list).
    void nextGeneration();
    std::size_t size() const { return m_entries.size(); }
    void clear() { m_entries.clear(); }

private:
    struct Entry {
        std::unique_ptr<ProjectedRing> ring;
        int lastUsed = 0;
    };
    std::unordered_map<const void *, Entry> m_entries;
    int m_generation = 0;
    int m_keep;
};
