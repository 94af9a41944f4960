#pragma once

#include "model/political_party_model.h"

#include <optional>

// The first row whose initial equals `initial` exactly (case matters).
std::optional<PoliticalPartyModel> getPartyFromPartyName(const QString &initial);
// Any decoded value; only a text can match.
std::optional<PoliticalPartyModel> getPartyFromPartyName(const nlohmann::json &initial);
// The first row whose full name equals `name` ignoring case; nothing for a missing name.
std::optional<PoliticalPartyModel> getPartyFromPartyFullName(const std::optional<QString> &name);

// The table row itself (for controls that select by row identity), or null.
const nlohmann::ordered_json *partyRowByInitial(const QString &initial);
