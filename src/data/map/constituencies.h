#pragma once

#include <nlohmann/json.hpp>

// The boundary table of the 300 parliamentary seats, ids 1 to 300 (the seat numbers): boundary
// records (see data/map/boundary_table.h) whose "type" is "constituency". Built at the first read,
// then the same read-only list for the rest of the run. Its only reader is MapDataLoader.
const nlohmann::ordered_json &constituencyList();
