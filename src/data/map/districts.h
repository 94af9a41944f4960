#pragma once

#include <nlohmann/json.hpp>

// The boundary table of the 64 districts, ids 0 to 63 in name order: boundary records (see
// data/map/boundary_table.h) whose "type" is "district". Built at the first read, then the same
// read-only list for the rest of the run. Its only reader is MapDataLoader.
const nlohmann::ordered_json &districtList();
