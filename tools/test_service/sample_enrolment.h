#pragma once

// Enrolment of the local service: the PIN of each role, checked by
// POST /api/role/<agent|contributor>/pin. The app sends the typed text without its last
// three characters (the seat), so "4521" + "195" typed reaches the service as "4521".
namespace sample {

inline constexpr const char *agentPin = "4521";
inline constexpr const char *contributorPin = "7390";

} // namespace sample
