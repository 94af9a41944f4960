#include "service/map_cache.h"

#include "platform/file_ops.h"
#include "platform/paths.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <optional>
#include <stdexcept>

namespace MapCache {
namespace {
std::optional<TileStore> &handle()
{
    static std::optional<TileStore> store;
    return store;
}

// Anything but a folder where `folder` should be (a stray file, a link to one) is moved
// aside as "<folder>.damaged-<time>", so that the folder can be made.
void clearTheWay(const QString &folder)
{
    const QFileInfo info(folder);
    if (!info.exists() && !info.isSymLink())
        return;
    if (info.isDir())
        return;
    const QString kept = FileOps::damagedCopyName(folder);
    if (QDir().rename(folder, kept))
        qWarning().noquote() << QStringLiteral("%1 was no folder; it was kept as %2 and the map tile cache starts empty.")
                                    .arg(folder, kept);
}
} // namespace

void initMapCache()
{
    if (handle())
        throw std::logic_error("mapStore has been assigned already");
    const QString root = QDir(Paths::documents()).filePath(QLatin1String(rootFolderName));
    const QString store = QDir(root).filePath(QLatin1String(storeName));
    // The cache only saves downloads: a folder it cannot have never stops the start.
    for (const QString &folder : {root, store})
        clearTheWay(folder);
    try {
        TileCacheEngine::initialise(root, maxDatabaseSizeKb);
        setMapStore(TileCacheEngine::store(QLatin1String(storeName)));
        if (!mapStore().exists())
            mapStore().create();
        // Opened now, on the cache's thread: the first tile a map asks for waits for its read alone.
        mapStore().open();
    } catch (const TileStoreError &e) {
        qWarning().noquote() << QStringLiteral("The map tile cache cannot be opened (%1); map tiles are not stored.")
                                    .arg(QString::fromStdString(e.what()));
        handle() = TileStore(QLatin1String(storeName), QString()); // reads find nothing, writes are dropped
    }
}

const TileStore &mapStore()
{
    if (!handle())
        throw std::logic_error("mapStore is used before the tile cache has been opened");
    return *handle();
}

bool hasMapStore()
{
    return handle().has_value();
}

void setMapStore(const TileStore &store)
{
    if (handle())
        throw std::logic_error("mapStore has been assigned already");
    handle() = store;
}

void resetForTests()
{
    handle().reset();
    TileCacheEngine::resetForTests();
}

} // namespace MapCache
