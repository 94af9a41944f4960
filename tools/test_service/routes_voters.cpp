// The voter rolls of the sample centres and the voters' photos.
//
//   POST /api/voter/center                 body {"userId": U, "centerId": C} (exactly these two
//                                          integer keys, else 400); sealed JSON list of the
//                                          centre's voters; 404 for a centre outside the sample
//                                          lookup tree (sample_lookup.h)
//   GET  /files/voters/photo/<id>.png      a small drawn portrait of the voter with that id
//
// Every centre of the lookup tree has a roll of the size the tree lists for it (36 to
// 5,000 voters; 6101 "টঙ্গী সরকারি কলেজ" is the large one). Each voter carries the 26 keys
// of a voter record plus "imageUrl", the photo's path under the service address.
#include "sample_lookup.h"
#include "sample_voters.h"
#include "seal.h"
#include "test_service.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace {

using json = nlohmann::ordered_json;

// The roll of one centre: the generated voters (placed in the centre's area) with their photos.
json roll(const sample::LookupCentre &centre)
{
    json voters = sample::centreVoters(int(centre.id), centre.voters);
    for (json &v : voters)
        v["imageUrl"] = "/files/voters/photo/" + std::to_string(v["id"].get<long long>()) + ".png";
    return voters;
}

// The sealed reply of a centre, made once per process (the big rolls take a while to pack).
std::string sealedRoll(const sample::LookupCentre &centre)
{
    static std::mutex mutex;
    static std::map<long long, std::string> cache;
    std::lock_guard lock(mutex);
    auto it = cache.find(centre.id);
    if (it == cache.end())
        it = cache.emplace(centre.id, seal::sealJson(roll(centre).dump(), TestService::key())).first;
    return it->second;
}

// A passport-style head and shoulders, 120 x 150, on a pale ground.
std::string portraitPng(long long voterId)
{
    std::mt19937 rng(unsigned(voterId) * 2246822519u + 7u);
    // Voters alternate: an even serial is a woman (sample_voters.cpp).
    const bool female = (voterId % 100000) % 2 == 0;
    static const QColor skins[] = {QColor(0xC6, 0x8A, 0x5E), QColor(0xB0, 0x76, 0x4C), QColor(0x9A, 0x66, 0x42),
                                   QColor(0xD2, 0x9E, 0x74)};
    static const QColor cloths[] = {QColor(0x2E, 0x4A, 0x6B), QColor(0x6B, 0x2E, 0x4A), QColor(0x2F, 0x6B, 0x5A),
                                    QColor(0xE9, 0xDD, 0xC4), QColor(0x44, 0x44, 0x4C)};
    const QColor skin = skins[rng() % std::size(skins)];
    const QColor cloth = cloths[rng() % std::size(cloths)];
    const QColor hair = rng() % 4 == 0 ? QColor(0x9C, 0x9A, 0x96) : QColor(0x1B, 0x16, 0x14);

    QImage img(120, 150, QImage::Format_RGB32);
    img.fill(QColor(0xE8, 0xEE, 0xF4));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QPainterPath body;
    body.moveTo(6, 150);
    body.cubicTo(8, 118, 34, 106, 50, 104);
    body.lineTo(70, 104);
    body.cubicTo(86, 106, 112, 118, 114, 150);
    body.closeSubpath();
    p.setBrush(female ? cloth : skin.darker(118));
    if (!female)
        p.drawRect(QRectF(50, 86, 20, 22));
    p.setBrush(cloth);
    p.drawPath(body);
    if (female) {
        p.setBrush(cloth);
        p.drawEllipse(QPointF(60, 66), 34, 40);
        p.drawRect(QRectF(32, 74, 56, 40));
    } else {
        p.setBrush(hair);
        p.drawEllipse(QPointF(60, 56), 27, 31);
    }
    p.setBrush(skin);
    p.drawEllipse(QPointF(60, female ? 70 : 66), 22, 28);
    p.setBrush(QColor(0x24, 0x1A, 0x16));
    const qreal eyeY = female ? 66 : 62;
    p.drawEllipse(QPointF(52, eyeY), 2.4, 1.8);
    p.drawEllipse(QPointF(68, eyeY), 2.4, 1.8);
    p.setPen(QPen(QColor(0x8A, 0x44, 0x3C), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(54, eyeY + 14, 12, 6), 200 * 16, 140 * 16);
    p.end();

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return png.toStdString();
}

// Drawn once per voter, like a file a real server keeps on disk (a bounded number is kept).
std::string cachedPortrait(long long voterId)
{
    static std::mutex mutex;
    static std::map<long long, std::string> cache;
    {
        std::lock_guard lock(mutex);
        if (auto it = cache.find(voterId); it != cache.end())
            return it->second;
    }
    std::string png = portraitPng(voterId);
    std::lock_guard lock(mutex);
    if (cache.size() < 20000)
        cache.emplace(voterId, png);
    return png;
}

} // namespace

namespace sample {

std::optional<nlohmann::ordered_json> rollVoter(long long voterId)
{
    const LookupCentre *centre = lookupCentre(voterId / 100000);
    const long long index = voterId % 100000 - 1;
    if (!centre || index < 0 || index >= centre->voters)
        return std::nullopt;
    static std::mutex mutex;
    static std::map<long long, json> rolls;
    std::lock_guard lock(mutex);
    auto it = rolls.find(centre->id);
    if (it == rolls.end())
        it = rolls.emplace(centre->id, roll(*centre)).first;
    return it->second.at(std::size_t(index));
}

} // namespace sample

namespace {

void badRequest(httplib::Response &res)
{
    TestService::replyJson(res, R"({"message":"Bad Request"})", 400);
}

const RouteRegistrar voterRoutes("voters", [](TestService &, httplib::Server &server) {
    server.Post("/api/voter/center", [](const httplib::Request &req, httplib::Response &res) {
        const auto body = nlohmann::json::parse(req.body, nullptr, false);
        if (!body.is_object() || body.size() != 2 || !body.contains("userId") || !body.contains("centerId")
            || !body["userId"].is_number_integer() || !body["centerId"].is_number_integer()) {
            badRequest(res);
            return;
        }
        const sample::LookupCentre *centre = sample::lookupCentre(body["centerId"].get<long long>());
        if (!centre) {
            TestService::replyJson(res, R"({"message":"Not Found"})", 404);
            return;
        }
        res.status = 200;
        res.set_content(sealedRoll(*centre), "application/octet-stream");
    });
    server.Get(R"(/files/voters/photo/(\d+)\.png)", [](const httplib::Request &req, httplib::Response &res) {
        const long long id = std::atoll(req.matches[1].str().c_str());
        if (!sample::lookupCentre(id / 100000)) {
            res.status = 404;
            res.set_content("404: Not Found", "text/plain");
            return;
        }
        res.status = 200;
        res.set_content(cachedPortrait(id), "image/png");
    });
});

} // namespace
