#pragma once

#include <nlohmann/json.hpp>

// The boundary table of the 544 upazilas, ids 0 to 543 in name order (then code order): boundary
// records (see data/map/boundary_table.h) whose "type" is "upazila". Built at the first read, then
// the same read-only list for the rest of the run. Its only reader is MapDataLoader.
const nlohmann::ordered_json &upazilaList();
