#pragma once

// Sample election results of the local service: every one of the 300 seats with its
// district, upazila and centre sheets. Deterministic for a seed.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace result_sample {

// The seat number of a path id: "054" and "54" both give 54; anything else none.
std::optional<int> seatNumber(const std::string &id);

// The whole-country list: one object per seat (integer "constituencyId", Bangla
// "constituencyName", the figures summed from the seat's centre sheets).
const std::string &mapJson(unsigned seed);

// One seat's sheets: {"districtResult": [...], "upazillaResult": [...], "centerResult": [...]}.
// `centres` > 0 replaces the seat's own number of centres (benchmarks).
nlohmann::ordered_json constituency(unsigned seed, int seat, int centres = 0);

} // namespace result_sample
