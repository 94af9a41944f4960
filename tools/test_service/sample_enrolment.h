#pragma once

// Enrolment in the local service.
//
// The PIN of each role, checked by POST /api/role/<agent|contributor>/pin. The app sends
// the typed text without its last three characters (the seat), so "4521" + "194" typed
// reaches the service as "4521".
//
// The options of the enrolment forms, by seat ("157", "0157" and "157" name the same seat):
//   GET /api/area/list/constituency/<seat>         areas  {"id", "areaName", "areaCode", "constituencyId"}
//   GET /api/vote-center/list/constituency/<seat>  centres {"id", "centerName", "constituencyId"}
// The seats of the sample users (156, 194, 41) get the areas the election-service lists
// show for them (election_sample::areas); every other seat gets three wards. The seats of
// the sample lookup tree (the same three) get their reachable centres as centres; every
// other seat gets none. Each list repeats one name with another code or id (the service
// does), and every third centre id comes as text.
//
// POST /api/contributor/add and POST /api/agent/add take a sample user's bearer token
// and exactly the members the app sends; the area or centre must belong to the seat.
// They answer 201, and from then on the user's profile (/api/user/profile/<id>) carries
// the new area or agent record, for as long as the service runs.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

class TestService;

namespace sample {

inline constexpr const char *agentPin = "4521";
inline constexpr const char *contributorPin = "7390";

// The seat number of a path id ("041" or "41"); none for anything else.
std::optional<int> enrolmentSeat(const std::string &id);
nlohmann::ordered_json seatAreas(int seat);
nlohmann::ordered_json seatCentres(int seat);

// `profile` with what `userId` enrolled for on `service` added.
nlohmann::ordered_json withEnrolments(const TestService &service, long long userId, nlohmann::ordered_json profile);

} // namespace sample
