#pragma once

// The full records of the sample voters, as the service keeps them: the roll entry
// (sample_voters.h) with booth and road numbers and the centre's name, and what
// workers have recorded. By serial, voters come in five kinds: nearly empty (no
// survey, no lists), fully recorded (survey, phones, addresses, social media, a
// relation, the saving user), partly recorded with empty lists, recorded with an
// answer no list knows ("Muslim"), and an empty survey object.
//
// Saved changes are kept per service instance for as long as it runs.
#include <nlohmann/json.hpp>

#include <optional>

class TestService;

namespace sample {

// The record of voter `voterId` as `service` holds it now; none for an unknown id.
std::optional<nlohmann::ordered_json> voterDetail(TestService &service, long long voterId);

// Replaces the stored record of `voterId` (which must exist) with `record`.
void storeVoterDetail(TestService &service, long long voterId, nlohmann::ordered_json record);

// Forgets every saved change of `service`.
void resetVoterDetails(TestService &service);

} // namespace sample
