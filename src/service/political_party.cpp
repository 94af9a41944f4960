/*
 * Finds a party by scanning the party table from the top and converts the row it hits into a
 * model. Both lookups by initial go through partyRowByInitial, while the full-name lookup runs its
 * own scan with case folded. An empty result therefore means either that no row matched or that
 * the matching row could not be converted.
 */
#include "service/political_party.h"

#include "data/political_parties.h"
#include "model/json_read.h"

namespace {
std::optional<PoliticalPartyModel> convert(const nlohmann::ordered_json &row)
{
    // A std::exception from fromJson ends here, so callers need no try block of their own.
    try {
        return PoliticalPartyModel::fromJson(row);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}
} // namespace

const nlohmann::ordered_json *partyRowByInitial(const QString &initial)
{
    const std::string key = initial.toStdString();
    for (const auto &row : politicalPartiesList()) {
        // get_ref compares without copying the string, but throws if a row's initial is not text.
        if (row["initial"].get_ref<const std::string &>() == key)
            return &row;
    }
    return nullptr;
}

std::optional<PoliticalPartyModel> getPartyFromPartyName(const QString &initial)
{
    const auto *row = partyRowByInitial(initial);
    return row ? convert(*row) : std::nullopt;
}

std::optional<PoliticalPartyModel> getPartyFromPartyName(const nlohmann::json &initial)
{
    if (!initial.is_string())
        return std::nullopt;
    return getPartyFromPartyName(QString::fromStdString(initial.get<std::string>()));
}

std::optional<PoliticalPartyModel> getPartyFromPartyFullName(const std::optional<QString> &name)
{
    if (!name)
        return std::nullopt;
    const QString wanted = name->toLower();
    for (const auto &row : politicalPartiesList()) {
        if (QString::fromStdString(row["full_name"].get<std::string>()).toLower() == wanted)
            return convert(row);
    }
    return std::nullopt;
}
