// Tiles from a server that sends what no tile server should: pictures far larger than a
// tile (a few kilobytes unpacking into hundreds of megabytes) and bodies without end.
#include "platform/map/tile_source.h"
#include "service/map_cache.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>
#include <httplib.h>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <thread>

namespace {

QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(VELMORA_FIXTURES "/tiles/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A server of fixed bodies by path, each sent as image/png.
class BodyServer
{
public:
    explicit BodyServer(std::map<std::string, std::string> bodies) : m_bodies(std::move(bodies))
    {
        m_server.Get(".*", [this](const httplib::Request &req, httplib::Response &res) {
            ++m_requests;
            const auto it = m_bodies.find(req.path);
            if (it == m_bodies.end()) {
                res.status = 404;
                return;
            }
            res.set_content(it->second, "image/png");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~BodyServer()
    {
        m_server.stop();
        m_thread.join();
    }
    QString address(const char *path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path); }
    int requests() const { return m_requests; }

private:
    std::map<std::string, std::string> m_bodies;
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::atomic<int> m_requests{0};
};

class TileSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MapCache::resetForTests();
        MapCache::initMapCache();
    }
    void TearDown() override
    {
        TileCacheEngine::waitForIdle();
        MapCache::resetForTests();
    }

    QImage load(CachedTileSource &source, const QString &address)
    {
        auto result = std::make_shared<std::optional<QImage>>();
        source.load(address, [result](QImage image) { *result = std::move(image); });
        EXPECT_TRUE(waitUntil([result] { return result->has_value(); }));
        return result->value_or(QImage());
    }

    std::optional<QByteArray> stored(const QString &address)
    {
        TileCacheEngine::waitForIdle();
        auto result = std::make_shared<std::optional<std::optional<QByteArray>>>();
        QObject context;
        MapCache::mapStore().read(address, &context, [result](std::optional<QByteArray> bytes) { *result = bytes; });
        EXPECT_TRUE(waitUntil([result] { return result->has_value(); }));
        return result->value_or(std::nullopt);
    }

    TestEnv env;
};

} // namespace

TEST(TileDecode, OnlyPicturesOfATilesSizeAreDecoded)
{
    const QByteArray bomb = fixture("bomb_5600x5600_one_bit.png");
    const QByteArray largest = fixture("largest_tile_512x512.png");
    ASSERT_EQ(bomb.size(), 3884);
    const struct {
        const char *what;
        QByteArray bytes;
        QSize size; // empty: refused
    } cases[] = {
        {"the largest tile", largest, {512, 512}},
        {"a picture 5600 pixels square in 3,884 bytes", bomb, {}},
        {"one pixel beyond a tile", fixture("beyond_a_tile_513x1.png"), {}},
        {"text", QByteArray("<html>Too many requests</html>"), {}},
        {"nothing", QByteArray(), {}},
        {"a header without its picture", largest.left(40), {}},
        {"a picture cut in half", largest.left(largest.size() / 2), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QImage image = CachedTileSource::decodeTile(c.bytes);
        if (c.size.isEmpty()) {
            EXPECT_TRUE(image.isNull());
        } else {
            EXPECT_EQ(image.size(), c.size);
            EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
        }
    }
}

// A tile that is no tile is drawn missing and never stored, whether it is too large a
// picture or too long a body; a good tile beside them is shown and stored.
TEST_F(TileSourceTest, ATileThatIsNoTileIsMissingAndNeverStored)
{
    BodyServer server({{"/bomb.png", fixture("bomb_5600x5600_one_bit.png").toStdString()},
                       {"/endless.png", std::string(CachedTileSource::maxTileBytes + 1, '\x89')},
                       {"/tile.png", fixture("largest_tile_512x512.png").toStdString()}});
    CachedTileSource source(MapCache::mapStore());
    for (const char *path : {"/bomb.png", "/endless.png"}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(load(source, server.address(path)).isNull());
        EXPECT_FALSE(stored(server.address(path)));
    }
    EXPECT_EQ(load(source, server.address("/tile.png")).size(), QSize(512, 512));
    EXPECT_TRUE(stored(server.address("/tile.png")));
}

// A bomb that an earlier version stored is drawn missing too, without a request.
TEST_F(TileSourceTest, AStoredBombIsDrawnMissing)
{
    BodyServer server({});
    const QString address = server.address("/7/96/55.png");
    MapCache::mapStore().write(address, fixture("bomb_5600x5600_one_bit.png"));
    TileCacheEngine::waitForIdle();
    CachedTileSource source(MapCache::mapStore());
    EXPECT_TRUE(load(source, address).isNull());
    EXPECT_EQ(server.requests(), 0);
}
