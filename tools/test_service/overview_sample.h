#pragma once

// The sample overview tree of "/api/map/voterMap": the real division, district, seat and
// upazila names of the boundary tables (read at build time) with a few generated unions
// per upazila, dotted party names ("Party.TKV") and deterministic shares. Some nodes carry
// no parties, a few names come in other forms ("Comilla District", "Dhaka-3") and one
// ("Bogura") matches no boundary feature.
#include <nlohmann/json.hpp>
#include <string>

class TestService;

namespace overview_sample {

nlohmann::ordered_json tree(unsigned seed);

// The tree that the app's reader must reject: one node with "id": "x".
nlohmann::ordered_json rejectedTree(unsigned seed);

// Which tree the service sends: "sample" (the default) or "rejected".
void setVariant(TestService &service, const std::string &variant);

} // namespace overview_sample
