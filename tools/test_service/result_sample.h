#pragma once

// Sample election results of the local service: every one of the 300 seats with its
// district, upazila and centre sheets. Deterministic for a seed.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

class TestService;

namespace result_sample {

// The seat number of a path id: "054" and "54" both give 54; anything else none.
std::optional<int> seatNumber(const std::string &id);

// The whole-country list: one object per seat (integer "constituencyId", Bangla
// "constituencyName", the figures summed from the seat's centre sheets).
const std::string &mapJson(unsigned seed);

// One seat's sheets: {"districtResult": [...], "upazillaResult": [...], "centerResult": [...]}.
// `centres` > 0 replaces the seat's own number of centres (benchmarks).
nlohmann::ordered_json constituency(unsigned seed, int seat, int centres = 0);

// Tests: this service answers `path` ("/api/result/map", "/api/result/constituency/054")
// with `json`, sealed, instead of the sample data; an empty text restores the sample.
void setReply(TestService &service, const std::string &path, const std::string &json);

} // namespace result_sample
