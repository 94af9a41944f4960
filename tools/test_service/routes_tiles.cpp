// Map tiles: "/tiles/{z}/{x}/{y}.png", 256×256 PNG drawn on demand from the boundary
// tables compiled into the core library: the country's land on a neutral ground, the
// division and district lines, upazila lines from level 9. Deterministic, kept in
// memory once drawn. Out-of-range tiles and levels above 19 are 404.
#include "test_service.h"
#include "tile_sample.h"

#include "platform/map/web_mercator.h"
#include "service/loader/map_data_loader.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

namespace {

// The two lists run in parallel: boxes[i] is the bounding box of rings[i], so both must grow
// together.
struct Layer {
    std::vector<QPolygonF> rings; // unit-square Web-Mercator points
    std::vector<QRectF> boxes;
};

Layer layerOf(const QList<GeoFeatureModel> &features)
{
    Layer layer;
    for (const GeoFeatureModel &f : features) {
        for (const auto &ring : f.polygons()) {
            QPolygonF unit;
            unit.reserve(ring.size());
            for (const LatLng &p : ring)
                unit.append(WebMercator::toUnit(p));
            // The box has to be taken before the next line moves the points out of unit.
            layer.boxes.push_back(unit.boundingRect());
            layer.rings.push_back(std::move(unit));
        }
    }
    return layer;
}

struct Basemap {
    Layer divisions = layerOf(MapDataLoader::loadDivisions());
    Layer districts = layerOf(MapDataLoader::loadDistricts());
    Layer upazilas = layerOf(MapDataLoader::loadUpazilas());
};

// Loaded and projected when the first tile is drawn, then only read, so drawing needs no lock for
// it.
const Basemap &basemap()
{
    static const Basemap map;
    return map;
}

std::mutex cacheMutex;
std::map<std::tuple<int, int, int>, std::string> &cache()
{
    static std::map<std::tuple<int, int, int>, std::string> tiles;
    return tiles;
}

const RouteRegistrar tileRoutes("tiles", [](TestService &, httplib::Server &server) {
    server.Get(R"(/tiles/(\d+)/(\d+)/(\d+)\.png)", [](const httplib::Request &req, httplib::Response &res) {
        const auto png = tile_sample::tilePng(std::stoi(req.matches[1].str()), std::stoll(req.matches[2].str()),
                                              std::stoll(req.matches[3].str()));
        if (!png) {
            res.status = 404;
            res.set_content("no such tile", "text/plain");
            return;
        }
        res.set_content(*png, "image/png");
    });
});

} // namespace

namespace tile_sample {

std::optional<std::string> tilePng(int z, long long x, long long y)
{
    // The level is tested first because it is the shift count below. Level 3 has 1 << 3 = 8 tiles
    // a side, so x and y run from 0 to 7. At level 19 the largest index is 524287, which is why
    // the casts to int in the key lose nothing.
    if (z < 0 || z > 19 || x < 0 || y < 0 || x >= (1LL << z) || y >= (1LL << z))
        return std::nullopt;
    const auto key = std::make_tuple(z, int(x), int(y));
    {
        // The lock is dropped before drawing so that a slow tile does not hold up the others. Two
        // requests may then draw the same tile; the drawing is deterministic and emplace keeps the
        // first copy.
        std::lock_guard lock(cacheMutex);
        if (auto it = cache().find(key); it != cache().end())
            return it->second;
    }

    const Basemap &map = basemap();
    const double n = std::exp2(z);
    const QRectF tileUnit(x / n, y / n, 1 / n, 1 / n);
    // Widens the tile by 2% a side, about 5 pixels, so a ring lying just outside still contributes
    // the part of its line that reaches in.
    const QRectF reach = tileUnit.adjusted(-tileUnit.width() * 0.02, -tileUnit.height() * 0.02,
                                           tileUnit.width() * 0.02, tileUnit.height() * 0.02);
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0xD4, 0xDF, 0xE6)); // the ground outside the country
    {
        // The inner block ends the painter before the image is saved.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        const double scale = 256.0 * n;
        QTransform t;
        // Qt applies the later call to the points first: scale, then shift. At level 1, tile x =
        // 1, a unit x of 0.75 becomes 0.75 * 512 - 256 = 128, the middle of the tile.
        t.translate(-x * 256.0, -y * 256.0);
        t.scale(scale, scale);
        auto draw = [&](const Layer &layer, const QBrush &brush, const QPen &pen) {
            for (std::size_t i = 0; i < layer.rings.size(); ++i) {
                if (!layer.boxes[i].intersects(reach))
                    continue;
                p.setBrush(brush);
                p.setPen(pen);
                // The points are mapped here instead of setting the transform on the painter,
                // which would scale the pen widths too.
                p.drawPolygon(t.map(layer.rings[i]));
            }
        };
        // Order matters: the land fill goes first, then lines from the finest areas to the
        // coarsest, so division lines end up on top of shared borders.
        draw(map.divisions, QColor(0xF4, 0xF1, 0xE8), Qt::NoPen);
        if (z >= 9)
            draw(map.upazilas, Qt::NoBrush, QPen(QColor(0xDA, 0xD3, 0xC4), 0.7));
        draw(map.districts, Qt::NoBrush, QPen(QColor(0xBF, 0xB5, 0xA3), z >= 8 ? 1.0 : 0.7));
        draw(map.divisions, Qt::NoBrush, QPen(QColor(0x9E, 0x93, 0x80), z >= 8 ? 1.6 : 1.1));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    std::string png = bytes.toStdString();
    std::lock_guard lock(cacheMutex);
    cache().emplace(key, png);
    return png;
}

} // namespace tile_sample
