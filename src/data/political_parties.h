#pragma once

#include <nlohmann/json.hpp>

// The 47 contesting parties, in table order. Built at first use, read-only afterwards.
// Each row: "index", "initial", "full_name", "official_name", "bn_name", "logo", "marka", "color".
const nlohmann::ordered_json &politicalPartiesList();
