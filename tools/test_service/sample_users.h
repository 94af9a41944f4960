#pragma once

// The sample accounts of the local service, each with its own access token:
//
//   name         token                         userId  roles                              seat  areas
//   visitor      vlm-visitor-3c7e91a4d2        5107    ROLE_VISITOR                       -     none (null)
//   contributor  vlm-contributor-8b24f06e15    2045    ROLE_CONTRIBUTOR                   156   NK1-5012 (5012, 5011), GZ2-6101 (6101)
//   agent        vlm-agent-5d93a7c2e8          "3310"  ROLE_AGENT                         "194" none ([]), agent record at centre 6101
//   admin        vlm-admin-e61f2b90c4          1       ROLE_ADMIN, ROLE_CONTRIBUTOR       41    BG6-7041 (7041, 7042)
//
// The agent's "userId" and "constituencyId" come as digit text, as the service sometimes
// sends them. The centre ids are those of the sample lookup tree (নেত্রকোণা-১ 5011-5091,
// গাজীপুর-২ 6101-6113, বগুড়া-৬ 7011-7044).
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

class TestService;

namespace sample {

struct SampleUser {
    std::string name;  // "visitor", "contributor", "agent", "admin"
    std::string token;
    long long userId;
    nlohmann::ordered_json userReply;    // "/api/auth/user"
    nlohmann::ordered_json profileReply; // "/api/user/profile/<userId>"
};

const std::vector<SampleUser> &sampleUsers();
// The user of `token`, or null.
const SampleUser *userByToken(const std::string &token);
const SampleUser *userByName(const std::string &name);

// Tests: `path` ("/api/auth/user", "/api/user/profile/17") answers `body` with status 200
// on this service, whatever the token; none goes back to the sample users.
void setSessionReply(TestService &service, const std::string &path, std::optional<std::string> body);

} // namespace sample
