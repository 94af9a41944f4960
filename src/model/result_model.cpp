/*
 * Reads a result row from plain or ordered JSON through one template and writes it back as ordered
 * JSON. The party counts are reached by position: the key table and the member-pointer array are
 * walked in step, so both must keep the same order. The written keys "id" and "object" are not
 * keys the reader looks for, so the output of toJson cannot be read back as a row: it fails for
 * want of a name.
 */
#include "model/result_model.h"

#include "model/json_read.h"

namespace {

template <typename J>
ResultModel readRow(const J &json)
{
    using namespace json_read;
    if (!json.is_object())
        throw JsonError("result row is not a JSON object");

    ResultModel m;
    std::optional<qint64> id = optInt(json, "centerId");
    if (!id)
        id = optInt(json, "resultId");
    // A row with neither id key gets the id 0, not an absent one, although the field is optional.
    m.id = id.value_or(0);

    bool named = false;
    for (const char *key : {"centerName", "upazillaName", "constituencyName", "districtName"}) {
        if (auto name = optText(json, key)) {
            m.name = *name;
            named = true;
            break;
        }
    }
    if (!named)
        throw JsonError("result row has no name");

    m.fileName = optText(json, "fileName");
    m.totalNum = optInt(json, "totalNum").value_or(0);
    m.castingNum = optInt(json, "castingNum").value_or(0);
    for (std::size_t i = 0; i < kResultPartyCountTotal; ++i) {
        const ResultPartyCount &count = resultPartyCounts[i];
        std::optional<qint64> v = optInt(json, count.key);
        // This tests whether a value is there, not whether it is zero: a 0 under "jpJp" is kept
        // even if "jp_jp" holds 5.
        if (!v && count.secondKey)
            v = optInt(json, count.secondKey);
        m.*resultModelCountMembers[i] = v.value_or(0);
    }
    m.totalCenter = optInt(json, "totalCenter").value_or(0);
    m.totalEnrolled = optInt(json, "totalEnrolled").value_or(0);
    m.totalSubmitted = optInt(json, "totalSubmitted").value_or(0);
    return m;
}

nlohmann::ordered_json nullableInt(const std::optional<qint64> &v)
{
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

} // namespace

ResultModel ResultModel::fromJson(const nlohmann::json &json)
{
    return readRow(json);
}

ResultModel ResultModel::fromJson(const nlohmann::ordered_json &json)
{
    return readRow(json);
}

nlohmann::ordered_json ResultModel::toJson() const
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["id"] = nullableInt(id);
    out["object"] = name.toStdString();
    out["fileName"] = fileName ? nlohmann::ordered_json(fileName->toStdString()) : nlohmann::ordered_json(nullptr);
    out["totalNum"] = totalNum;
    out["castingNum"] = castingNum;
    for (std::size_t i = 0; i < kResultPartyCountTotal; ++i)
        out[resultPartyCounts[i].key] = partyCount(i);
    out["totalCenter"] = nullableInt(totalCenter);
    out["totalEnrolled"] = nullableInt(totalEnrolled);
    out["totalSubmitted"] = nullableInt(totalSubmitted);
    return out;
}

std::optional<qint64> ResultModel::votesOf(QStringView initial) const
{
    const int position = resultPartyCountPosition(initial);
    // The -1 must be caught before the cast, since as std::size_t it would index far past the
    // counts. An empty result also keeps an unknown initial apart from a known party with 0 votes.
    if (position < 0)
        return std::nullopt;
    return partyCount(std::size_t(position));
}
