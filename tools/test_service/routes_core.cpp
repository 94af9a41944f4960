// The service root and the remote version file.
#include "test_service.h"

#include <QBuffer>
#include <QImage>
#include <nlohmann/json.hpp>

#include <cmath>

namespace {

// A 1200 x 400 banner drawn pixel by pixel (the service runs without a GUI application):
// a blue-to-teal sweep with soft rings, the colours of the app.
std::string bannerPng()
{
    const int w = 1200, h = 400;
    // This format stores each pixel as one 32-bit value, which is what lets a scan line be written
    // as an array of QRgb.
    QImage img(w, h, QImage::Format_RGB32);
    // Centre and radius are in pixels; strength is the share of white mixed in at the ring's edge.
    struct Ring {
        double x, y, r, strength;
    };
    // Parts of the rings fall outside the picture. The last one has its centre 40 pixels above the
    // top edge, so only its lower part shows.
    const Ring rings[] = {{980, 90, 210, 0.22}, {1090, 330, 150, 0.16}, {160, 380, 240, 0.12}, {620, -40, 180, 0.10}};
    for (int y = 0; y < h; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Runs from 0 at the top left to nearly 1 at the bottom right, with x weighing three
            // times as much as y. The middle, x 600 and y 200, gives 0.375 + 0.125 = 0.5.
            const double t = (x / double(w)) * 0.75 + (y / double(h)) * 0.25;
            // Each channel moves in a straight line between its two end colours. At t = 0.5 the
            // colour is red 21, green 127, blue 199. Doubles are kept until the pixel is written,
            // so the rings do not add rounding steps.
            double r = 0x00 + (0x2A - 0x00) * t, g = 0x61 + (0x9D - 0x61) * t, b = 0xFF + (0x8F - 0xFF) * t;
            for (const Ring &ring : rings) {
                const double d = std::hypot(x - ring.x, y - ring.y);
                // A bell curve over the distance from the ring's edge: full strength on the edge,
                // about 37 percent of it 18 pixels to either side. For strength 0.22 that is 0.22
                // falling to about 0.08.
                const double edge = std::exp(-std::pow((d - ring.r) / 18.0, 2)) * ring.strength;
                // The disc inside the ring gets a flat tint on top of the edge glow, 0.22 * 0.35 =
                // 0.077 for the first ring.
                const double fill = d < ring.r ? ring.strength * 0.35 : 0;
                // With a share of at most 1, the mixing below cannot carry a channel past 255.
                const double k = std::min(1.0, edge + fill);
                // Moves the channel towards white by the share k: red 21 with k = 0.22 becomes
                // about 72. Each ring works on the result of the ring before it, so overlaps grow
                // lighter but stay in range.
                r += (255 - r) * k;
                g += (255 - g) * k;
                b += (255 - b) * k;
            }
            line[x] = qRgb(int(r), int(g), int(b));
        }
    }
    QByteArray bytes;
    // The PNG is encoded into memory, so no file is touched. The buffer writes into bytes, which
    // must therefore outlive it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes.toStdString();
}

const RouteRegistrar coreRoutes("core", [](TestService &service, httplib::Server &server) {
    server.Get("/", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("Velmora service is running", "text/plain");
    });
    server.Get("/files/velmora/version.json", [&service](const httplib::Request &, httplib::Response &res) {
        // A stored version file replaces the whole reply, and the update switches have no effect
        // while it is set.
        if (const auto body = service.versionFileOverride()) {
            TestService::replyJson(res, *body);
            return;
        }
        const auto &o = service.options();
        // The ordered type keeps the members in the order written here. Without an update they are
        // all still present, with version 1.0.0, empty texts and an empty list. The forceUpdate
        // flag is passed on as set, whether or not an update is available.
        nlohmann::ordered_json v = {
            {"statusCode", 200},
            {"latestAppVersion", o.updateAvailable ? "9.9.0" : "1.0.0"},
            {"forceUpdate", o.forceUpdate},
            {"updateNotice", o.updateAvailable ? "নতুন সংস্করণে ভোটার তালিকা আগের চেয়ে দ্রুত লোড হয়। "
                                                 "নির্বাচনের আগে অ্যাপটি হালনাগাদ করে নিন।"
                                               : ""},
            {"bannerImg", o.updateAvailable ? service.baseUrl() + "/files/velmora/banner.png" : ""},
            {"whatsNew", o.updateAvailable ? nlohmann::ordered_json::array({
                                                 "ভোটার স্লিপ ও ফটো কার্ডে উন্নতি",
                                                 "ফলাফলের মানচিত্র আরও দ্রুত খোলে",
                                                 "অফলাইন ডাটা ব্যবস্থাপনা সহজ হয়েছে",
                                             })
                                           : nlohmann::ordered_json::array()},
            {"showElectionResult", true},
            {"showOverviewMap", true},
            {"showElectionService", true},
            {"allowVoterListPublic", true},
        };
        TestService::replyJson(res, v.dump());
    });
    // The update page's banner picture.
    server.Get("/files/velmora/banner.png", [](const httplib::Request &, httplib::Response &res) {
        // Drawn on the first request and reused after that. Initialisation of a local static is
        // thread-safe, so requests arriving together wait for one drawing.
        static const std::string png = bannerPng();
        res.set_content(png, "image/png");
    });
    // Lets a running service (scripts/run) be switched from outside:
    //   /__control/failure?path=/api/x&mode=notfound|servererror|unavailable|slowheaders|slowbody|truncated|malformed|deep|deepsealed|badrequest|html|null|empty|badutf8|badutf8declared|wrongshape|none&delay=ms
    //     (also emptylist|emptyobject|drop, which answer one request and then switch off)
    //   /__control/update?available=1&force=0
    //   POST /__control/version with a body: the version file from now on (an empty body
    //   goes back to the one built from the update switches)
    server.Get("/__control/failure", [&service](const httplib::Request &req, httplib::Response &res) {
        static const std::map<std::string, TestService::Failure> modes = {
            {"none", TestService::Failure::None},
            {"notfound", TestService::Failure::NotFound},
            {"servererror", TestService::Failure::ServerError},
            {"unavailable", TestService::Failure::Unavailable},
            {"slowheaders", TestService::Failure::SlowHeaders},
            {"slowbody", TestService::Failure::SlowBody},
            {"truncated", TestService::Failure::TruncatedBody},
            {"malformed", TestService::Failure::Malformed},
            {"badrequest", TestService::Failure::BadRequest},
            {"html", TestService::Failure::HtmlPage},
            {"null", TestService::Failure::NullBody},
            {"empty", TestService::Failure::EmptyBody},
            {"badutf8", TestService::Failure::BadUtf8},
            {"badutf8declared", TestService::Failure::InvalidUtf8},
            {"wrongshape", TestService::Failure::WrongShape},
            {"emptylist", TestService::Failure::EmptyList},
            {"emptyobject", TestService::Failure::EmptyObject},
            {"drop", TestService::Failure::DropConnection},
            {"deep", TestService::Failure::DeeplyNested},
            {"deepsealed", TestService::Failure::DeeplyNestedSealed},
        };
        // Nothing is changed unless both a path and a known mode are given. A missing mode reads
        // as an empty string and is refused; switching a failure off takes an explicit none.
        auto mode = modes.find(req.get_param_value("mode"));
        if (!req.has_param("path") || mode == modes.end()) {
            res.status = 400;
            return;
        }
        // A delay that does not start with a number counts as 0, the same as no delay.
        const int delay = req.has_param("delay") ? std::atoi(req.get_param_value("delay").c_str()) : 0;
        service.setFailure(req.get_param_value("path"), mode->second, delay);
        res.set_content("ok", "text/plain");
    });
    server.Get("/__control/update", [&service](const httplib::Request &req, httplib::Response &res) {
        // Both switches are written on each call and only the exact text 1 turns one on. A call
        // with just available=1 therefore also clears forceUpdate.
        service.options().updateAvailable = req.get_param_value("available") == "1";
        service.options().forceUpdate = req.get_param_value("force") == "1";
        res.set_content("ok", "text/plain");
    });
    server.Post("/__control/version", [&service](const httplib::Request &req, httplib::Response &res) {
        // The body is stored without being parsed, so text that is not valid JSON can be set as
        // well. The explicit optional gives both branches a common type.
        service.setVersionFile(req.body.empty() ? std::nullopt : std::optional<std::string>(req.body));
        res.set_content("ok", "text/plain");
    });
});

} // namespace
