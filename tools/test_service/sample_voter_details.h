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
#include <string>

class TestService;

namespace sample {

// The record of voter `voterId` as `service` holds it now; none for an unknown id.
std::optional<nlohmann::ordered_json> voterDetail(TestService &service, long long voterId);

// Replaces the stored record of `voterId` (which must exist) with `record`.
void storeVoterDetail(TestService &service, long long voterId, nlohmann::ordered_json record);

// Forgets every saved change of `service` (and its save reply, below).
void resetVoterDetails(TestService &service);

// Tests: every POST /api/voter/<id> on `service` answers `status` with `body` (sent as it
// is) and keeps nothing; none goes back to validating and keeping the change.
struct SaveReply {
    int status;
    std::string body;
};
void setVoterSaveReply(TestService &service, std::optional<SaveReply> reply);
std::optional<SaveReply> voterSaveReply(TestService &service);

// Checks a save body: an object with exactly the 31 keys of a save, "id" the integer
// `voterId`, the texts as strings, the record's fields as strings or null, the nested
// records and lists in their shapes, and an "additionalInfo" of 15 keys whose "userId" and
// "voterId" are integers. Gives what is wrong, or none for a body that may be kept.
std::optional<std::string> saveBodyProblem(const nlohmann::json &body, long long voterId);

// The stored record after a save: `body` over the record as it was, the roll's own
// "ocrText", "roadNo" and "voteCenterName" kept.
nlohmann::ordered_json savedRecord(const nlohmann::ordered_json &before, const nlohmann::json &body);

} // namespace sample
