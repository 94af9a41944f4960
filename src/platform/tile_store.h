#pragma once

// Our stand-in for the map tile cache engine: a root folder with a size limit and named
// stores beneath it, each a folder of its own. Start-up initialises the engine and creates
// the store the map layers use; serving and storing tiles through a store comes with the
// map views.
#include <QString>
#include <QtGlobal>
#include <stdexcept>

class TileStoreError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class TileStore
{
public:
    TileStore() = default;
    TileStore(QString name, QString directory) : m_name(std::move(name)), m_directory(std::move(directory)) {}

    QString name() const { return m_name; }
    QString directory() const { return m_directory; }
    bool isValid() const { return !m_name.isEmpty(); }

    bool exists() const;
    // Creates the store's folder (no limit on the number of tiles). Throws TileStoreError.
    void create() const;

private:
    QString m_name;
    QString m_directory;
};

class TileCacheEngine
{
public:
    // Makes `rootFolder` (with missing parents) the engine's home, with a database size
    // limit in KB. Throws TileStoreError when the folder cannot be created.
    static void initialise(const QString &rootFolder, qint64 maxDatabaseSizeKb);
    static bool isInitialised();
    static QString rootFolder();
    static qint64 maxDatabaseSizeKb();

    // The store of that name under the root (it need not exist yet). Throws
    // TileStoreError before initialise() and for a name that is not a plain folder name.
    static TileStore store(const QString &name);

    static void resetForTests();
};
