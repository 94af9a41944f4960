#pragma once

// The map tile cache as the program uses it: one store, "mapStore", under the folder
// "fmtc" in the documents folder, opened at start-up and kept for the whole run. The map
// layers read the store through mapStore().
#include "platform/tile_store.h"

namespace MapCache {

inline constexpr const char *rootFolderName = "fmtc";
inline constexpr const char *storeName = "mapStore";
inline constexpr qint64 maxDatabaseSizeKb = 10'000'000;

// Initialises the engine under <documents>/fmtc (created with missing parents), sets the
// handle and creates the store when it does not exist yet. A file where either folder
// should be is moved aside first ("<path>.damaged-<time>"). When the folders still cannot
// be made the handle is set all the same and the map runs without storing tiles (logged).
// Throws std::logic_error when the handle has been set already.
void initMapCache();

// The application-wide handle. Throws std::logic_error before initMapCache().
const TileStore &mapStore();
bool hasMapStore();
// Assigns the handle; a second assignment is a programming error (std::logic_error).
void setMapStore(const TileStore &store);

void resetForTests();

} // namespace MapCache
