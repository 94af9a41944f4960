#pragma once

// The rings of a polygon list cut into arcs: runs of edges from one junction to the next,
// each kept once however many rings run along it. Neighbouring areas share their border
// points exactly, so a border between two areas is one arc: it is drawn once, and it is
// simplified once, so both areas' outlines stay the same line at every zoom (no cracks
// between them, no overlaps).
//
// Points are compared bit for bit; rings are given without their closing point or with it.
#include <QPointF>
#include <QRectF>
#include <map>
#include <vector>

class BorderMesh
{
public:
    struct ArcUse {
        int arc = 0;
        bool reversed = false;
    };
    struct Arc {
        std::vector<QPointF> points; // from one junction to the next (first == last for a loop)
        QRectF box;
        std::vector<int> rings; // the rings running along it, ascending, each once
    };

    BorderMesh() = default;
    explicit BorderMesh(const std::vector<const std::vector<QPointF> *> &rings);

    int ringCount() const { return int(m_ringArcs.size()); }
    int arcCount() const { return int(m_arcs.size()); }
    const Arc &arc(int index) const { return m_arcs[std::size_t(index)]; }
    // The arcs that make up ring `ring`, in its own order; empty for a ring of fewer than
    // two distinct points.
    const std::vector<ArcUse> &ringArcs(int ring) const { return m_ringArcs[std::size_t(ring)]; }

    // Every arc simplified to `tolerancePx` at whole zoom `level` (its ends kept), computed
    // at the first ask and kept; indexed like the arcs.
    const std::vector<std::vector<QPointF>> &simplified(int level, double tolerancePx);
    // Ring `ring` at `level` as its simplified arcs joined, without a closing point.
    void outline(int ring, int level, double tolerancePx, std::vector<QPointF> &out);

private:
    std::vector<Arc> m_arcs;
    std::vector<std::vector<ArcUse>> m_ringArcs;
    std::map<std::pair<int, double>, std::vector<std::vector<QPointF>>> m_simplified;
};
