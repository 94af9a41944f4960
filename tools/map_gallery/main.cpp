// The map kit on its own: boundary layers filled at α 0.7 with blue 1.5-px borders over
// the background, with a corner card and the tile credit. Not part of the application.
#include "screen_kit.h"

#include "platform/map/feature_bounds.h"
#include "platform/map/map_controller.h"
#include "service/loader/map_data_loader.h"
#include "service/map_cache.h"
#include "widget/map/map_view.h"
#include "widget/map/tile_layer.h"
#include "widget/material.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

QList<MapPolygon> polygonsOf(const QList<GeoFeatureModel> &features)
{
    QList<MapPolygon> out;
    for (const GeoFeatureModel &f : features)
        for (const auto &ring : f.polygons())
            out.append({.points = ring, .fillColor = QColor(0x15, 0x65, 0xC0, 178), .borderColor = QColor(0xFF1565C0),
                        .borderWidth = 1.5, .roundCapsAndJoins = true});
    return out;
}

QWidget *card(const QString &title, const QString &caption)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("mapCard"));
    // The #mapCard selector keeps the white background and rounded corners on the box itself;
    // without it the labels inside would take them too.
    box->setStyleSheet(QStringLiteral("#mapCard { background: white; border-radius: 8px; }"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(2);
    column->addWidget(Material::plainLabel(title, Material::font(14, 700), QColor(0xFF0061FF)));
    column->addWidget(Material::plainLabel(caption, Material::font(11), QColor(0xFF757575)));
    return box;
}

struct Shot {
    QString name;
    QSize size;
    QList<GeoFeatureModel> features;
    double zoom; // 0: fit the features
    // Read only when zoom is not 0, as is rotation; a fitted shot takes its camera from the
    // features' bounds.
    LatLng center;
    double rotation = 0;
};

// Each shot gets a new controller and view, so no camera position carries over from one picture to
// the next.
void render(const Shot &shot)
{
    // Declared before the view, which is given its address, so it is destroyed after the view.
    MapController controller;
    MapView view(&controller);
    view.resize(shot.size);
    view.setCredit(QStringLiteral("© OpenStreetMap contributors"));
    view.setTileLayer(mapTileLayer(mapStoreTileSource(), QStringLiteral("com.velmora.app")));
    view.setPolygons(polygonsOf(shot.features));
    // Labels as the overview map sets them: a box centred on a point.
    QList<MapMarker> markers;
    for (const GeoFeatureModel &f : shot.features) {
        // A feature without points has no box to centre a label on.
        if (f.polygons().isEmpty() || f.polygons().first().isEmpty())
            continue;
        // The label goes at the middle of the bounding box: latitudes 23.7 and 23.9 give 23.8. For
        // a bent shape that point can lie outside its border.
        const LatLngBounds b = calculateBounds({f});
        markers.append({.point = {(b.southWest.latitude + b.northEast.latitude) / 2,
                                  (b.southWest.longitude + b.northEast.longitude) / 2},
                        .key = f.name(),
                        .paint = [name = f.name()](QPainter &p, const QRectF &box) {
                            // The name is captured by copy because this runs when the view paints,
                            // after the loop has ended.
                            p.setPen(QColor(0x21, 0x21, 0x21));
                            p.setFont(Material::font(9, 600));
                            p.drawText(box, Qt::AlignCenter, name);
                        }});
    }
    // At lower zooms the names would crowd each other. Of the shots in main(), only the one at
    // zoom 12 gets labels.
    if (shot.zoom >= 12)
        view.setMarkers(markers);
    view.addOverlay(card(QStringLiteral("Dhaka-10"), QStringLiteral("Constituency")), Qt::AlignTop | Qt::AlignLeft, 8);
    view.show();
    screen_kit::pump(50);
    // The camera is set after the view has been shown and events have run, because a fit depends
    // on the view's size. A shot without features needs a zoom of its own, since there is nothing
    // to fit.
    if (shot.zoom == 0)
        fitCameraToBounds(controller, calculateBounds(shot.features));
    else
        controller.moveAndRotate(shot.center, shot.zoom, shot.rotation);
    view.renderNow();
    // Tiles come from the local service (the first time) or the store.
    screen_kit::pump(300);
    // The cast is unchecked and relies on the layer being the one set from mapTileLayer() above.
    auto *tiles = static_cast<TileLayer *>(view.tileLayer());
    // Stops as soon as no tile is loading, or after 100 rounds of pump(50), so a tile that never
    // arrives cannot hang the run; the picture is then saved with what has come.
    for (int i = 0; i < 100 && tiles->loadingCount() > 0; ++i)
        screen_kit::pump(50);
    screen_kit::save(&view, shot.name, 200);
}

} // namespace

int main(int argc, char **argv)
{
    // Comes first, because the views and the local service need the session to exist.
    screen_kit::Session session(argc, argv, {.defaultFolder = QStringLiteral("map_screens")});
    MapCache::initMapCache();
    const QList<GeoFeatureModel> seats = MapDataLoader::loadConstituencies();
    const QList<GeoFeatureModel> upazilas = MapDataLoader::loadUpazilas();
    // Latitude first, then longitude.
    const LatLng dhaka{23.78, 90.40};
    const Shot shots[] = {
        {QStringLiteral("map_seats_wide"), {1366, 768}, seats, 7, {23.7, 90.4}},
        {QStringLiteral("map_seats_narrow"), {480, 800}, seats, 0, {}},
        {QStringLiteral("map_upazilas_wide"), {1366, 768}, upazilas, 7, {23.7, 90.4}},
        {QStringLiteral("map_upazilas_narrow"), {480, 800}, upazilas, 0, {}},
        {QStringLiteral("map_seats_dhaka_z12"), {1366, 768}, seats, 12, dhaka},
        {QStringLiteral("map_upazilas_turned_30"), {1366, 768}, upazilas, 8, dhaka, 30},
        {QStringLiteral("map_district_z10"), {1366, 768}, {}, 10, {24.37, 88.60}}, // Rajshahi over tiles alone
    };
    for (const Shot &shot : shots)
        render(shot);
    // With the service gone the same view draws its tiles from the store.
    TileCacheEngine::waitForIdle();
    session.service().stop();
    // Same size, zoom and centre as the first shot, so the tiles it needs have already been
    // requested while the service was running. If that row changes, change this one too, or the
    // view may ask for tiles that were never stored.
    render({QStringLiteral("map_seats_wide_offline_from_store"), {1366, 768}, seats, 7, {23.7, 90.4}});
    return 0;
}
