#pragma once

// The two map views of the overview screen. Each keeps its camera in ProviderOverviewMap,
// so a view made again (a new visit, a new layout) shows the camera the user left, and
// follows the state object: polygons, the area names (area map, once a map has reported
// its first event) and the click cursor over a tappable area.
#include "platform/map/map_polygon.h"
#include "widget/map/map_layers.h"

#include <QWidget>

class MapView;
class ProviderOverviewMap;

// The names of the current level's areas, one 100×25 marker per area with a point.
QList<MapMarker> map1LabelMarkers(ProviderOverviewMap &state);

class MapMainLayer : public QWidget
{
    Q_OBJECT
public:
    explicit MapMainLayer(QWidget *parent = nullptr);
    MapView *mapView() const { return m_view; }
    void rebuild();

private:
    ProviderOverviewMap &m_state;
    MapView *m_view;
};

class Map1ConstituencyLayer : public QWidget
{
    Q_OBJECT
public:
    explicit Map1ConstituencyLayer(QWidget *parent = nullptr);
    MapView *mapView() const { return m_view; }
    void rebuild();

private:
    ProviderOverviewMap &m_state;
    MapView *m_view;
};
