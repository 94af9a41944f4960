#pragma once

// The voter-data status list of the local service (see routes_voter_data.cpp).
#include <nlohmann/json.hpp>

#include <string>

class TestService;

namespace sample {

// The 300 seats as the service lists them (shuffled).
nlohmann::ordered_json voterDataStatus();
// "normal", "numeric" (one id as a number), "object" (an object instead of the list) or
// "empty" (an empty list).
void setVoterDataMode(TestService &service, const std::string &mode);

} // namespace sample
