#pragma once

// Deterministic sample voters of one vote centre, in the service's JSON form
// (the 26 keys of a voter record). About 600 bytes of JSON per voter.
#include <nlohmann/json.hpp>
#include <optional>

namespace sample {

nlohmann::ordered_json centreVoters(int centerId, int count, unsigned seed = 20261216);

// One voter of a sample centre's roll as the centre download sends it (with
// "imageUrl"), by voter id (centre id * 100000 + serial); none for an unknown id.
std::optional<nlohmann::ordered_json> rollVoter(long long voterId);

} // namespace sample
