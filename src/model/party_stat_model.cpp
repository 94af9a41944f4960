/*
 * Reads a party's name and share from JSON, turns it into a record under the name's last dotted
 * part, and writes such records, alone or in a country's list, as JSON.
 */
#include "model/party_stat_model.h"

#include "model/json_read.h"

Party Party::fromJson(const nlohmann::json &json)
{
    if (!json.is_object())
        throw JsonError("a party entry is not a JSON object");
    const auto name = json.find("name");
    if (name == json.end() || !name->is_string())
        throw JsonError("\"name\" of a party must be a text");
    Party party;
    party.name = QString::fromStdString(name->get<std::string>());
    const auto share = json.find("percentage");
    // A missing or null share keeps the default of Party; only the name is required.
    if (share != json.end() && !share->is_null()) {
        if (!share->is_number())
            throw JsonError("\"percentage\" of a party must be a number");
        party.percentage = share->get<double>();
    }
    return party;
}

QString Party::initial() const
{
    // "a.b.c" gives "c", a name without a dot is returned whole, and one ending in a dot gives an
    // empty text.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.mid(dot + 1);
}

PartyStatModel PartyStatModel::fromParty(const Party &party)
{
    return {party.initial(), party.percentage};
}

nlohmann::ordered_json PartyStatModel::toJson() const
{
    nlohmann::ordered_json out;
    out["name"] = name.toStdString();
    out["percentage"] = percentage;
    return out;
}

nlohmann::ordered_json CountryStatModel::toJson() const
{
    nlohmann::ordered_json out;
    out["name"] = name.toStdString();
    // Set before the loop so that no parties gives [] instead of no key.
    out["parties"] = nlohmann::ordered_json::array();
    for (const auto &p : parties)
        out["parties"].push_back(p.toJson());
    return out;
}
