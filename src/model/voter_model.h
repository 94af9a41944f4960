#pragma once

// One voter of a vote centre, as the screens pass it around: built from the
// service's JSON by the centre download, shown and searched by the voter list,
// and written back to the centre database by the details screen.
#include <QString>
#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <tuple>
#include <utility>

struct VoterModel {
    qint64 id = 0;                              // "id": record id at the service
    std::optional<QString> serialNo;            // "serialNo": serial number in the centre's roll
    QString voterNo;                            // "voterNo": the voter number
    std::optional<QString> nameBn;              // "nameBn"
    std::optional<QString> name;                // "name"
    std::optional<QString> fatherBn;            // "fatherBn"
    std::optional<QString> father;              // "father"
    std::optional<QString> motherBn;            // "motherBn"
    std::optional<QString> mother;              // "mother"
    std::optional<QString> occupation;          // "occupation"
    std::optional<QString> dob;                 // "dob": date of birth as text
    std::optional<QString> address;             // "address"
    std::optional<QString> divisionBn;          // "divisionBn"
    std::optional<QString> districtBn;          // "districtBn"
    std::optional<QString> constituencyId;      // "constituencyId": second half of the row key
    std::optional<QString> constituencyName;    // "constituencyName"
    std::optional<QString> cityNameBn;          // "cityNameBn"
    std::optional<QString> upazillaNameBn;      // "upazillaNameBn"
    std::optional<QString> unionNameBn;         // "unionNameBn"
    std::optional<QString> postNameBn;          // "postNameBn"
    std::optional<QString> wardNo;              // "wardNo"
    std::optional<QString> center;              // "center": the vote centre's name
    std::optional<QString> centerId;            // "centerId": every centre query selects by it
    std::optional<QString> areaName;            // "areaName"
    std::optional<QString> voteFor;             // "voteFor": the party's full name
    std::optional<QString> ocrText;             // "ocrText"

    // Strict reader. "serialNo", "voterNo", "constituencyId", "wardNo" and "centerId"
    // take any value in its text form (12 → "12"); "id" takes an integer (missing or
    // null → 0); "voterNo" missing or null → ""; the other 20 take a text or null.
    // A value of another kind fails the whole record with JsonError.
    static VoterModel fromJson(const nlohmann::json &json);
    static VoterModel fromJson(const nlohmann::ordered_json &json);
    // The 26 keys in field order; a none writes null.
    nlohmann::ordered_json toJson() const;

    bool operator==(const VoterModel &) const = default;
};

// The 26 voter fields in their one fixed order (record fields, JSON keys, table
// columns, statements, text forms), shared by `VoterModel` and the table row `Voter`.
namespace voter_fields {

inline constexpr int count = 26;

inline constexpr std::array<const char *, count> jsonKeys = {
    "id",         "serialNo",       "voterNo",       "nameBn",     "name",        "fatherBn",   "father",
    "motherBn",   "mother",         "occupation",    "dob",        "address",     "divisionBn", "districtBn",
    "constituencyId", "constituencyName", "cityNameBn", "upazillaNameBn", "unionNameBn", "postNameBn",
    "wardNo",     "center",         "centerId",      "areaName",   "voteFor",     "ocrText"};

inline constexpr std::array<const char *, count> columns = {
    "id",         "serial_no",       "voter_no",      "name_bn",    "name",        "father_bn",  "father",
    "mother_bn",  "mother",          "occupation",    "dob",        "address",     "division_bn", "district_bn",
    "constituency_id", "constituency_name", "city_name_bn", "upazilla_name_bn", "union_name_bn", "post_name_bn",
    "ward_no",    "center",          "center_id",     "area_name",  "vote_for",    "ocr_text"};

// References to the 26 fields of a voter record (VoterModel or Voter), in order.
template <typename Record>
auto tie(Record &r)
{
    return std::tie(r.id, r.serialNo, r.voterNo, r.nameBn, r.name, r.fatherBn, r.father, r.motherBn, r.mother,
                    r.occupation, r.dob, r.address, r.divisionBn, r.districtBn, r.constituencyId, r.constituencyName,
                    r.cityNameBn, r.upazillaNameBn, r.unionNameBn, r.postNameBn, r.wardNo, r.center, r.centerId,
                    r.areaName, r.voteFor, r.ocrText);
}

// Calls f(index, field) for every field in order.
template <typename Record, typename F>
void forEach(Record &r, F &&f)
{
    auto fields = tie(r);
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (f(int(I), std::get<I>(fields)), ...);
    }(std::make_index_sequence<count>{});
}

// Copies every field of one record form into another.
template <typename To, typename From>
To convert(const From &from)
{
    To to;
    tie(to) = tie(from);
    return to;
}

} // namespace voter_fields
