#pragma once

// The whole-country result map: the 300 seats in their leaders' colours (the selected
// seat alone, outlined in orange) over the cached tiles, on the camera of
// ProviderWholeCountryMap. Pointer movement and taps go to the state object; the
// cursor follows its hover flag. Rebuilt at every notification of the state object.
#include <QWidget>

class MapView;
class ProviderWholeCountryMap;

class WholeCountryMapLayer : public QWidget
{
    Q_OBJECT
public:
    // The package name the tile requests of this map carry.
    static constexpr const char *packageName = "com.velmora.app";

    explicit WholeCountryMapLayer(QWidget *parent = nullptr);

    MapView *mapView() const { return m_view; }

private:
    void rebuild();

    ProviderWholeCountryMap &m_state;
    MapView *m_view;
};
