/*
 * Connects a map view to the shared whole-country state. Taps and pointer movement go from the
 * view into the state; each change notification comes back through rebuild(), which sets the
 * cursor and the polygons on the view again.
 */
#include "widget/whole_country/whole_country_map_layer.h"

#include "provider/app_root.h"
#include "provider/provider_whole_country_map.h"
#include "service/map_cache.h"
#include "widget/map/map_view.h"
#include "widget/map/tile_layer.h"

#include <QPointer>
#include <QVBoxLayout>

WholeCountryMapLayer::WholeCountryMapLayer(QWidget *parent)
    : QWidget(parent), m_state(AppRoot::read<ProviderWholeCountryMap>())
{
    setObjectName(QStringLiteral("wholeCountryMapLayer"));
    MapOptions options; // 23.7, 90.4, zoom 7, rotation 0; zoom 6–16; background 0xFFE0E0E0
    options.limits.initialCenter = m_state.defaultCenter;
    options.limits.initialZoom = m_state.defaultZoom;
    // The view keeps these callbacks, so they hold a guarded pointer and do nothing once this
    // layer is gone.
    QPointer<WholeCountryMapLayer> self(this);
    options.onTap = [self](const QPointF &, const LatLng &point) {
        if (self)
            self->m_state.handleMapTap(point, self);
    };
    options.onHover = [self](const LatLng &point) {
        if (self)
            self->m_state.handleMapHover(point);
    };
    m_view = new MapView(&m_state.mapController, options);
    m_view->setObjectName(QStringLiteral("wholeCountryMap"));
    // Without a map store no tile layer is set and the polygons are shown alone.
    if (MapCache::hasMapStore())
        m_view->setTileLayer(mapTileLayer(mapStoreTileSource(), QString::fromLatin1(packageName)));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_view);

    connect(&m_state, &ProviderBase::changed, this, &WholeCountryMapLayer::rebuild);
    // The signal only reports later changes, so the first state is applied by hand.
    rebuild();
}

void WholeCountryMapLayer::rebuild()
{
    m_view->setClickCursor(m_state.isHovering);
    m_view->setPolygons(m_state.getPolygons());
}
