/*
 * Reads and writes the nested voter record. The flat texts go through tables that pair a JSON key
 * with a member, and each nested object or list element is handed to its own type's fromJson or
 * toJson. Both directions use the same tables, so a text listed there is read and written under
 * one key. A value of the wrong kind throws, so the caller gets a whole record or none. Absent
 * values stay empty optionals and are written as null, except the three ids of AdditionalInfo,
 * which hold the text "null".
 */
#include "model/voter_detail_model.h"

#include "model/json_read.h"

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

ordered_json textJson(const OptText &t)
{
    return t ? ordered_json(t->toStdString()) : ordered_json(nullptr);
}

// The value of a nested record key: nullptr when missing or null, else an object.
const json *nested(const json &obj, const char *key)
{
    const json *v = json_read::find(obj, key);
    if (v && !v->is_object())
        json_read::fail(key, "an object");
    return v;
}

// Keeps a missing list apart from an empty one: no key or null gives no vector, [] gives an empty
// vector, and writeList turns them back into null and []. A single element that is not an object
// fails the whole read, so a list is never returned shortened.
template <typename Record>
std::optional<std::vector<Record>> readList(const json &obj, const char *key)
{
    const json *v = json_read::find(obj, key);
    if (!v)
        return std::nullopt;
    if (!v->is_array())
        json_read::fail(key, "a list");
    std::vector<Record> out;
    out.reserve(v->size());
    for (const json &element : *v) {
        if (!element.is_object())
            json_read::fail(key, "a list of objects");
        out.push_back(Record::fromJson(element));
    }
    return out;
}

template <typename Record>
ordered_json writeList(const std::optional<std::vector<Record>> &list)
{
    if (!list)
        return nullptr;
    // Starting from array() matters for an empty list: a default-made ordered_json is null, so
    // without it an empty list would be written like a missing one.
    ordered_json out = ordered_json::array();
    for (const Record &r : *list)
        out.push_back(r.toJson());
    return out;
}

template <typename Record>
ordered_json writeNested(const std::optional<Record> &r)
{
    return r ? r->toJson() : ordered_json(nullptr);
}

// The text fields of a record with their JSON keys, read and written from one table.
template <typename Record>
struct TextField {
    const char *key;
    OptText Record::*field;
};

// N is deduced from the table, so a new row there is enough to have a field both read and written.
// A text field left out of its table would be skipped in both directions without an error.
template <typename Record, std::size_t N>
void readTexts(const json &j, Record &r, const TextField<Record> (&fields)[N])
{
    for (const auto &f : fields)
        r.*(f.field) = json_read::optText(j, f.key);
}

// ordered_json keeps the order of insertion, so the order of the table's rows is the order of the
// keys in the output.
template <typename Record, std::size_t N>
void writeTexts(ordered_json &j, const Record &r, const TextField<Record> (&fields)[N])
{
    for (const auto &f : fields)
        j[f.key] = textJson(r.*(f.field));
}

// The member is called union_ because union is a C++ keyword; the JSON key has no underscore.
const TextField<Address> addressTexts[] = {
    {"type", &Address::type},         {"district", &Address::district}, {"upazilla", &Address::upazilla},
    {"thana", &Address::thana},       {"union", &Address::union_},      {"ward", &Address::ward},
    {"village", &Address::village},   {"area", &Address::area},         {"road", &Address::road},
    {"house", &Address::house},
};

// Holds the optional texts only. The three ids are plain QStrings with a different rule for
// missing values, so AdditionalInfo reads and writes them itself, after this table.
const TextField<AdditionalInfo> answerTexts[] = {
    {"voteFor", &AdditionalInfo::voteFor},
    {"religion", &AdditionalInfo::religion},
    {"residenceStatus", &AdditionalInfo::residenceStatus},
    {"currentLocation", &AdditionalInfo::currentLocation},
    {"politicalSupport", &AdditionalInfo::politicalSupport},
    {"socialInfluence", &AdditionalInfo::socialInfluence},
    {"physicalCondition", &AdditionalInfo::physicalCondition},
    {"serviceStatus", &AdditionalInfo::serviceStatus},
    {"incomeRange", &AdditionalInfo::incomeRange},
    {"ethnicity", &AdditionalInfo::ethnicity},
    {"bloodGroup", &AdditionalInfo::bloodGroup},
    {"comments", &AdditionalInfo::comments},
};

// The 27 texts of the record, in key order after "id".
const TextField<VoterDetailModel> recordTexts[] = {
    {"imageUrl", &VoterDetailModel::imageUrl},
    {"ocrText", &VoterDetailModel::ocrText},
    {"boothNo", &VoterDetailModel::boothNo},
    {"serialNo", &VoterDetailModel::serialNo},
    {"voterNo", &VoterDetailModel::voterNo},
    {"nameBn", &VoterDetailModel::nameBn},
    {"name", &VoterDetailModel::name},
    {"fatherBn", &VoterDetailModel::fatherBn},
    {"father", &VoterDetailModel::father},
    {"motherBn", &VoterDetailModel::motherBn},
    {"mother", &VoterDetailModel::mother},
    {"occupation", &VoterDetailModel::occupation},
    {"dob", &VoterDetailModel::dob},
    {"address", &VoterDetailModel::address},
    {"divisionBn", &VoterDetailModel::divisionBn},
    {"districtBn", &VoterDetailModel::districtBn},
    {"constituencyId", &VoterDetailModel::constituencyId},
    {"constituencyName", &VoterDetailModel::constituencyName},
    {"cityNameBn", &VoterDetailModel::cityNameBn},
    {"upazillaNameBn", &VoterDetailModel::upazillaNameBn},
    {"unionNameBn", &VoterDetailModel::unionNameBn},
    {"postNameBn", &VoterDetailModel::postNameBn},
    {"wardNo", &VoterDetailModel::wardNo},
    {"center", &VoterDetailModel::center},
    {"areaName", &VoterDetailModel::areaName},
    {"roadNo", &VoterDetailModel::roadNo},
    {"voteCenterName", &VoterDetailModel::voteCenterName},
};

} // namespace

using json_read::optText;

UserVoterRelation UserVoterRelation::fromJson(const json &j)
{
    return {optText(j, "relation")};
}

ordered_json UserVoterRelation::toJson() const
{
    // A default-made ordered_json is null; the first assignment by key turns it into an object.
    // The other toJson methods here rely on the same.
    ordered_json j;
    j["relation"] = textJson(relation);
    return j;
}

Phone Phone::fromJson(const json &j)
{
    // The members are filled by position, so the reads must follow their order in the struct. All
    // are OptText, so swapped reads would still compile and put the number into the type. The same
    // holds for SocialMedia.
    return {optText(j, "type"), optText(j, "number")};
}

ordered_json Phone::toJson() const
{
    ordered_json j;
    j["type"] = textJson(type);
    j["number"] = textJson(number);
    return j;
}

Address Address::fromJson(const json &j)
{
    Address a;
    // No key is required: an empty object gives an Address with all its texts absent, not an
    // error.
    readTexts(j, a, addressTexts);
    return a;
}

ordered_json Address::toJson() const
{
    ordered_json j;
    writeTexts(j, *this, addressTexts);
    return j;
}

SocialMedia SocialMedia::fromJson(const json &j)
{
    return {optText(j, "domain"), optText(j, "username"), optText(j, "link")};
}

ordered_json SocialMedia::toJson() const
{
    ordered_json j;
    j["domain"] = textJson(domain);
    j["username"] = textJson(username);
    j["link"] = textJson(link);
    return j;
}

UserInfo UserInfo::fromJson(const json &j)
{
    return {optText(j, "userName")};
}

ordered_json UserInfo::toJson() const
{
    ordered_json j;
    j["userName"] = textJson(userName);
    return j;
}

AdditionalInfo AdditionalInfo::fromJson(const json &j)
{
    AdditionalInfo a;
    readTexts(j, a, answerTexts);
    // The fallback is a four-letter text, not a JSON null. An object without "areaCode" gets
    // areaCode "null", and toJson writes that as a string, so the output no longer tells that the
    // id was missing.
    const QString null = QStringLiteral("null");
    a.userId = json_read::optAnyAsText(j, "userId").value_or(null);
    a.voterId = json_read::optAnyAsText(j, "voterId").value_or(null);
    a.areaCode = json_read::optAnyAsText(j, "areaCode").value_or(null);
    return a;
}

ordered_json AdditionalInfo::toJson() const
{
    ordered_json j;
    writeTexts(j, *this, answerTexts);
    j["userId"] = userId.toStdString();
    j["voterId"] = voterId.toStdString();
    j["areaCode"] = areaCode.toStdString();
    return j;
}

VoterDetailModel VoterDetailModel::fromJson(const json &j)
{
    VoterDetailModel m;
    // The id is the one required key. It is read first, so a record without a proper id fails
    // before anything else is read.
    m.id = json_read::integer(j, "id");
    readTexts(j, m, recordTexts);
    // The pointer leads into j, so nothing is copied before the nested reader runs. A missing or
    // null key leaves the optional empty, while {} gives a record that is present with its text
    // absent, and the two are written back differently.
    if (const json *v = nested(j, "userVoterRelation"))
        m.userVoterRelation = UserVoterRelation::fromJson(*v);
    if (const json *v = nested(j, "additionalInfo"))
        m.additionalInfo = AdditionalInfo::fromJson(*v);
    m.phones = readList<Phone>(j, "phones");
    m.addresses = readList<Address>(j, "addresses");
    m.socialMedias = readList<SocialMedia>(j, "socialMedias");
    if (const json *v = nested(j, "userInfo"))
        m.userInfo = UserInfo::fromJson(*v);
    return m;
}

// The statements follow the order of the struct's fields, which fixes the order of the keys: the
// id, 27 texts and 6 nested values make 34. Each key is written even when its value is absent, as
// null.
ordered_json VoterDetailModel::toJson() const
{
    ordered_json j;
    j["id"] = id;
    writeTexts(j, *this, recordTexts);
    j["userVoterRelation"] = writeNested(userVoterRelation);
    j["additionalInfo"] = writeNested(additionalInfo);
    j["phones"] = writeList(phones);
    j["addresses"] = writeList(addresses);
    j["socialMedias"] = writeList(socialMedias);
    j["userInfo"] = writeNested(userInfo);
    return j;
}
