#include "platform/tile_store.h"

#include <QDir>
#include <QFileInfo>

namespace {

struct Engine {
    bool initialised = false;
    QString root;
    qint64 maxSizeKb = 0;
};

Engine &engine()
{
    static Engine e;
    return e;
}

} // namespace

bool TileStore::exists() const
{
    return !m_directory.isEmpty() && QFileInfo(m_directory).isDir();
}

void TileStore::create() const
{
    if (m_directory.isEmpty())
        throw TileStoreError("tile store without a folder");
    if (!QDir().mkpath(m_directory))
        throw TileStoreError("cannot create the tile store folder " + m_directory.toStdString());
}

void TileCacheEngine::initialise(const QString &rootFolder, qint64 maxDatabaseSizeKb)
{
    if (rootFolder.isEmpty())
        throw TileStoreError("tile cache without a root folder");
    if (!QDir().mkpath(rootFolder) || !QFileInfo(rootFolder).isDir())
        throw TileStoreError("cannot create the tile cache folder " + rootFolder.toStdString());
    Engine &e = engine();
    e.initialised = true;
    e.root = QDir(rootFolder).absolutePath();
    e.maxSizeKb = maxDatabaseSizeKb;
}

bool TileCacheEngine::isInitialised()
{
    return engine().initialised;
}

QString TileCacheEngine::rootFolder()
{
    return engine().root;
}

qint64 TileCacheEngine::maxDatabaseSizeKb()
{
    return engine().maxSizeKb;
}

TileStore TileCacheEngine::store(const QString &name)
{
    const Engine &e = engine();
    if (!e.initialised)
        throw TileStoreError("the tile cache has not been initialised");
    // Store names become folder names: nothing that could leave the root.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')))
        throw TileStoreError("invalid tile store name \"" + name.toStdString() + "\"");
    return TileStore(name, QDir(e.root).filePath(name));
}

void TileCacheEngine::resetForTests()
{
    engine() = Engine{};
}
