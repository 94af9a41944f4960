#pragma once

#include <nlohmann/json.hpp>

// The 300 parliamentary seats, built at first use and read-only afterwards. Each row
// holds exactly "constituencyNameBn", "constituencyName" and "constituencyId" (texts,
// in that order); ids are "001".."300", compared only as texts.
const nlohmann::ordered_json &ashonList();
