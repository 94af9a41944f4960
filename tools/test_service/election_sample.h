#pragma once

// The election-service lists of the local service: the polling agents of a seat (sealed),
// a seat's areas, the contributors of a seat and the emergency contacts (plain JSON).
// Deterministic Bangla sample people, consistent with the sample users: the contributor
// (seat 157), the agent (seat 195) and the admin (seat 41) each find agents, areas and
// contributors of their seat; other seats have areas but no agents or contributors.
#include <nlohmann/json.hpp>
#include <string>

class TestService;

namespace election_sample {

// Six agents for seats 41, 157 and 195: one without "fullName", one with a null
// "fatherName", one whose "mobileNumber" is a number. [] for any other seat.
nlohmann::ordered_json agents(int seat);

// A seat's areas as the service lists them: named areas in no order, plus for seats
// with contributors a repeated name, an empty name, a null name and a numeric name.
nlohmann::ordered_json areas(int seat);

// Twenty contributor records for seats 41, 157 and 195 (twelve with a role flag set);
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
