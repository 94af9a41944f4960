#include "service/map_cache.h"

#include "platform/paths.h"

#include <QDir>
#include <optional>
#include <stdexcept>

namespace MapCache {
namespace {
std::optional<TileStore> &handle()
{
    static std::optional<TileStore> store;
    return store;
}
} // namespace

void initMapCache()
{
    TileCacheEngine::initialise(QDir(Paths::documents()).filePath(QLatin1String(rootFolderName)), maxDatabaseSizeKb);
    setMapStore(TileCacheEngine::store(QLatin1String(storeName)));
    if (!mapStore().exists())
        mapStore().create();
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
