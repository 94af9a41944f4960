/*
 * Shows two overview maps, one of areas and one of seats, as thin widgets over the shared
 * ProviderOverviewMap. Taps and hovers on a map go to the provider; its changed signal leads back
 * to rebuild(), which fetches the polygons, the cursor state and, on the area map, the name labels
 * afresh. The layers keep no copy of the map data.
 */
#include "widget/overview_map/overview_map_layers.h"

#include "provider/app_root.h"
#include "provider/provider_overview_map.h"
#include "service/map_cache.h"
#include "service/print.h"
#include "widget/map/map_view.h"
#include "widget/map/tile_layer.h"
#include "widget/material.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

QList<MapMarker> map1LabelMarkers(ProviderOverviewMap &state)
{
    QList<MapMarker> markers;
    // No features are read before the provider reports the map ready; until then the map has no
    // labels.
    if (!state.mapReady())
        return markers;
    const int size = int(state.getLabelFontSize());
    for (const auto &feature : state.getCurrentLevelFeatures()) {
        const auto centre = ProviderOverviewMap::calculateCentroid(feature);
        // A feature for which no centre can be worked out goes without a label.
        if (!centre)
            continue;
        const QString text = ProviderOverviewMap::getShortLabel(feature.name());
        MapMarker marker;
        marker.point = *centre;
        marker.size = QSizeF(100, 25);
        // The name and its size are all the picture holds: it is laid out once per size.
        marker.key = text + QLatin1Char('\n') + QString::number(size);
        // The closure is called after this function has returned, so it holds text and size by
        // value. Anything else that comes to affect the picture must also go into the key.
        marker.paint = [text, size](QPainter &p, const QRectF &box) {
            const QFont font = Material::font(size, 600);
            const QFontMetrics fm(font);
            const QString shown = fm.elidedText(text, Qt::ElideRight, int(box.width()));
            p.setFont(font);
            // A soft white halo keeps the name readable over any fill.
            p.setPen(QColor(255, 255, 255, 150));
            // The shifted copies are drawn first, so that the dark text lies on top of them.
            for (const QPointF &d : {QPointF(1, 1), QPointF(1.5, 1), QPointF(1, 1.5), QPointF(0.5, 0.5)})
                p.drawText(box.translated(d), Qt::AlignCenter, shown);
            p.setPen(QColor::fromRgba(0xFF263238u));
            p.drawText(box, Qt::AlignCenter, shown);
        };
        markers.append(std::move(marker));
    }
    return markers;
}

namespace {

MapView *makeView(ProviderOverviewMap &state, MapController &controller, MapOptions options)
{
    // The provider's start view replaces whatever the caller set; options is a copy, so the
    // caller's own stays as it was.
    options.limits.initialCenter = state.defaultCenter();
    options.limits.initialZoom = state.defaultZoom();
    auto *view = new MapView(&controller, options);
    // Without a map store no tile layer is set, and the view is left with what rebuild() gives it.
    if (MapCache::hasMapStore())
        view->setTileLayer(mapTileLayer(mapStoreTileSource(), state.packageName()));
    return view;
}

} // namespace

MapMainLayer::MapMainLayer(QWidget *parent) : QWidget(parent), m_state(AppRoot::read<ProviderOverviewMap>())
{
    setObjectName(QStringLiteral("MapMainLayer"));
    // The callbacks are handed to the view, and the QPointer turns null once this layer is
    // destroyed, so a late tap or hover is dropped.
    QPointer<MapMainLayer> self(this);
    MapOptions options;
    options.onTap = [self](const QPointF &, const LatLng &point) {
        if (self)
            Print::guarded("Overview map tap", [&] { self->m_state.handleMapTap(point, self); });
    };
    options.onHover = [self](const LatLng &point) {
        if (self)
            self->m_state.handleMapHover(point);
    };
    m_view = makeView(m_state, m_state.mapController(), options);
    m_view->setObjectName(QStringLiteral("areaMap"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_view);
    connect(&m_state, &ProviderBase::changed, this, &MapMainLayer::rebuild);
    // The signal only reports later changes, so the first fill is done by hand, once m_view
    // exists.
    rebuild();
}

void MapMainLayer::rebuild()
{
    m_view->setClickCursor(m_state.isHovering());
    m_view->setPolygons(m_state.polygonsForCurrentLevel());
    m_view->setMarkers(map1LabelMarkers(m_state));
}

Map1ConstituencyLayer::Map1ConstituencyLayer(QWidget *parent)
    : QWidget(parent), m_state(AppRoot::read<ProviderOverviewMap>())
{
    setObjectName(QStringLiteral("Map1ConstituencyLayer"));
    QPointer<Map1ConstituencyLayer> self(this);
    MapOptions options;
    options.onTap = [self](const QPointF &, const LatLng &point) {
        if (self)
            self->m_state.handleConstituencyMapTap(point);
    };
    options.onHover = [self](const LatLng &point) {
        if (self)
            self->m_state.handleConstituencyMapHover(point);
    };
    m_view = makeView(m_state, m_state.constituencyMapController(), options);
    m_view->setObjectName(QStringLiteral("seatMap"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_view);
    connect(&m_state, &ProviderBase::changed, this, &Map1ConstituencyLayer::rebuild);
    rebuild();
}

// Sets no markers, so the seat map has no name labels.
void Map1ConstituencyLayer::rebuild()
{
    m_view->setClickCursor(m_state.isHovering());
    m_view->setPolygons(m_state.polygonsForConstituencies());
}
