#pragma once

// The election-service lists of the local service: the polling agents of a seat (sealed),
// a seat's areas, the contributors of a seat and the emergency contacts (plain JSON).
// Deterministic Bangla sample people, consistent with the sample users: the contributor,
// the agent and the admin each find agents, areas and contributors of their own seat;
// other seats have areas but no agents or contributors.
#include <nlohmann/json.hpp>
#include <string>

class TestService;

namespace election_sample {

// The seat of a sample user ("contributor", "agent", "admin"), 0 for "visitor".
int userSeat(const std::string &userName);
// A seat of one of the sample users: these have agents and contributors.
bool isSampleSeat(int seat);

// Six agents for each sample user's seat: one without "fullName", one with a null
// "fatherName", one whose "mobileNumber" is a number. [] for any other seat.
nlohmann::ordered_json agents(int seat);

// A seat's areas as the service lists them: named areas in no order, plus for seats
// with contributors a repeated name, an empty name, a null name and a numeric name.
nlohmann::ordered_json areas(int seat);

// Twenty contributor records for each sample user's seat (twelve with a role flag set);
// [] for any other seat.
nlohmann::ordered_json contributors(int seat);

// Twelve contacts of Police, RAB and Army over three divisions; one number in Bangla
// digits, one contact without upazila.
nlohmann::ordered_json emergencyContacts();

// What the election-service paths answer on one running service (tests and
// /__control/election?name=..&value=..):
//   agents:        list | object       (an object where the list belongs)
//   contributors:  list | data | users (the list bare, or under "data" / "users")
//   emergency:     list | numericDivision | dataObject ({"data": {}})
void setSwitch(TestService &service, const std::string &name, const std::string &value);

} // namespace election_sample
