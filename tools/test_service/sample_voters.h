#pragma once

// Deterministic sample voters of one vote centre, in the service's JSON form
// (the 26 keys of a voter record). About 600 bytes of JSON per voter.
#include <nlohmann/json.hpp>

namespace sample {

nlohmann::ordered_json centreVoters(int centerId, int count, unsigned seed = 20261216);

} // namespace sample
