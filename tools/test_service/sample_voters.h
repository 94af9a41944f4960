#pragma once

// Deterministic sample voters of one vote centre, in the service's JSON form
// (the 26 keys of a voter record). About 800 bytes of JSON per voter.
//
// A centre of the lookup tree (sample_lookup.h) places its voters in its own area: every
// voter carries the centre's name, seat, upazila, union and ward. Any other id is placed
// beside centre 5012 under the name "ভোটকেন্দ্র <id>". Every voter has the OCR text of
// their printed roll entry: serial, name, voter number, father, mother, occupation, date
// of birth and address, with Bangla digits. Every voter's names are given in English too
// ("name", "father", "mother"): the plain and the ranked search of a voter list look at
// those, not at the Bangla ones.
#include <nlohmann/json.hpp>
#include <optional>

namespace sample {

nlohmann::ordered_json centreVoters(int centerId, int count, unsigned seed = 20261216);

// One voter of a sample centre's roll as the centre download sends it (with
// "imageUrl"), by voter id (centre id * 100000 + serial); none for an unknown id.
std::optional<nlohmann::ordered_json> rollVoter(long long voterId);

} // namespace sample
