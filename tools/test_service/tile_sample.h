#pragma once

// The local service's map tiles, drawn from the built-in boundary tables.
#include <optional>
#include <string>

namespace tile_sample {

// The PNG of tile (z, x, y); none for a tile outside the world or a level above 19.
std::optional<std::string> tilePng(int z, long long x, long long y);

} // namespace tile_sample
