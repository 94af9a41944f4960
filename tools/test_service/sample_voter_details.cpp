/*
 * Derives a voter's full record from the roll entry by arithmetic on the voter id, so an unsaved
 * voter gives the same record each time and takes no storage. A saved record is kept per service
 * and takes precedence over the derived one. For a save, saveBodyProblem judges the body,
 * savedRecord lays it over the earlier record, and storeVoterDetail keeps the outcome. One mutex
 * guards both the saved records and the fixed save replies that tests set.
 */
#include "sample_voter_details.h"

#include "sample_lookup.h"
#include "sample_voters.h"

#include <map>
#include <mutex>
#include <string>

namespace sample {
namespace {

using json = nlohmann::ordered_json;

// Held for each use of stores() and saveReplies(), reads included, because neither function locks
// by itself.
std::mutex storeMutex;
// Keyed by the service's address, so services running side by side don't see each other's changes.
std::map<const TestService *, std::map<long long, json>> &stores()
{
    static std::map<const TestService *, std::map<long long, json>> s;
    return s;
}

// An entry means a fixed reply is set; no entry means saves are handled normally.
std::map<const TestService *, SaveReply> &saveReplies()
{
    static std::map<const TestService *, SaveReply> s;
    return s;
}

bool isText(const nlohmann::json &v)
{
    return v.is_string();
}

bool isTextOrNull(const nlohmann::json &v)
{
    return v.is_string() || v.is_null();
}

// An object with exactly `keys`, each a text or null.
std::optional<std::string> flatRecordProblem(const nlohmann::json &v, std::initializer_list<const char *> keys,
                                             const std::string &where)
{
    if (!v.is_object())
        return where + " must be an object";
    // With the size equal and each listed key found below, no extra key can be present, so extras
    // need no search of their own.
    if (v.size() != keys.size())
        return where + " must have " + std::to_string(keys.size()) + " keys";
    for (const char *key : keys) {
        // Must precede v[key]: on a const object, operator[] with an absent key is undefined
        // behaviour.
        if (!v.contains(key))
            return where + "." + key + " is missing";
        if (!isTextOrNull(v[key]))
            return where + "." + key + " must be a string or null";
    }
    return std::nullopt;
}

// An empty array passes but null doesn't, although buildRecord gives null lists for some voters; a
// save has to send [] for those. The index goes into the message, as in "phones[1].number is
// missing".
std::optional<std::string> listProblem(const nlohmann::json &v, std::initializer_list<const char *> keys,
                                       const std::string &where)
{
    if (!v.is_array())
        return where + " must be an array";
    for (std::size_t i = 0; i < v.size(); ++i)
        if (auto problem = flatRecordProblem(v[i], keys, where + "[" + std::to_string(i) + "]"))
            return problem;
    return std::nullopt;
}

// Called for kinds 1 to 3 only. Kind 1 answers everything, while 2 and 3 leave most answers null,
// so a reader meets both forms.
json additionalInfo(long long voterId, const json &roll, int kind)
{
    json info;
    const bool full = kind == 1;
    info["voteFor"] = full ? json("Norvelin") : json(nullptr);
    info["religion"] = kind == 3 ? json("Muslim") : kind == 2 ? json("Hindu") : json("Islam");
    info["residenceStatus"] = full ? json("House Owner") : json(nullptr);
    info["currentLocation"] = full ? json("Lives in Constituency") : json(nullptr);
    info["politicalSupport"] = full ? json("Norvelin") : kind == 2 ? json("BNP") : json(nullptr);
    info["socialInfluence"] = full ? json("Local Leader") : json(nullptr);
    info["physicalCondition"] = full ? json("Healthy") : json(nullptr);
    info["serviceStatus"] = full ? json("Self-Employed") : json(nullptr);
    info["incomeRange"] = full ? json("৳10,000 - ৳25,000/month") : json(nullptr);
    info["ethnicity"] = json("Bengali");
    info["bloodGroup"] = full ? json("B+") : kind == 2 ? json("O+") : json(nullptr);
    info["comments"] = full ? json("নিয়মিত উঠান বৈঠকে আসেন।") : json(nullptr);
    // The service sends the ids as numbers or as text, depending on who saved.
    info["userId"] = full ? json(1002) : json("1003");
    info["voterId"] = full ? json(voterId) : json(std::to_string(voterId));
    // Copied in the roll's own numeric form, while a save must send areaCode as text or null.
    info["areaCode"] = roll["constituencyId"];
    return info;
}

json buildRecord(long long voterId, const json &roll)
{
    // A voter id is the centre id times 100000 plus the serial: 501100002 is serial 2 at centre
    // 5011. Serials 1 to 5 give kinds 0 to 4, and serial 6 starts again at 0.
    const int serial = int(voterId % 100000);
    const int kind = (serial - 1) % 5;
    const LookupCentre *centre = lookupCentre(voterId / 100000);
    json r;
    r["id"] = voterId;
    r["imageUrl"] = roll["imageUrl"];
    r["ocrText"] = roll["ocrText"];
    // 400 voters to a booth: serial 400 is in booth 1, serial 401 in booth 2.
    r["boothNo"] = std::to_string(1 + (serial - 1) / 400);
    r["serialNo"] = std::to_string(serial);
    r["voterNo"] = roll["voterNo"];
    for (const char *key : {"nameBn", "name", "fatherBn", "father", "motherBn", "mother", "occupation", "dob",
                            "address", "divisionBn", "districtBn"})
        r[key] = roll[key];
    // The roll holds this and wardNo as numbers; they become text here, the form saveBodyProblem
    // accepts.
    r["constituencyId"] = std::to_string(roll["constituencyId"].get<long long>());
    r["constituencyName"] = roll["constituencyName"];
    for (const char *key : {"cityNameBn", "upazillaNameBn", "unionNameBn", "postNameBn"})
        r[key] = roll[key];
    r["wardNo"] = std::to_string(roll["wardNo"].get<long long>());
    r["center"] = roll["center"];
    r["areaName"] = roll["areaName"];
    // Every third serial gets a road: serial 3 gives 4, serial 6 gives 7, and the rest have null.
    r["roadNo"] = serial % 3 == 0 ? json("রোড " + std::to_string(serial % 12 + 1)) : json(nullptr);
    r["voteCenterName"] = centre ? json(centre->nameBn) : json(nullptr);
    r["userVoterRelation"] = kind == 1 ? json{{"relation", "neighbour"}} : json(nullptr);
    // Null and an empty object both mean that no survey was recorded, and readers have to cope
    // with either.
    if (kind == 0)
        r["additionalInfo"] = nullptr;
    else if (kind == 4)
        r["additionalInfo"] = json::object();
    else
        r["additionalInfo"] = additionalInfo(voterId, roll, kind);
    if (kind == 1) {
        // Adding 1000000 keeps the tail at seven digits for every serial: serial 2 gives
        // "01711000002". json::array is spelled out so that the single entry stays inside a list.
        r["phones"] = json::array({{{"type", "mobile"}, {"number", "0171" + std::to_string(1000000 + serial)}}});
        r["addresses"] = json::array({{{"type", "present"}, {"district", roll["districtBn"]},
                                       {"upazilla", roll["upazillaNameBn"]}, {"thana", nullptr},
                                       {"union", roll["unionNameBn"]}, {"ward", r["wardNo"]},
                                       {"village", roll["areaName"]}, {"area", nullptr}, {"road", nullptr},
                                       {"house", std::to_string(serial)}}});
        r["socialMedias"] = json::array(
            {{{"domain", "facebook"}, {"username", "voter" + std::to_string(voterId)},
              {"link", "https://facebook.example/voter" + std::to_string(voterId)}}});
        r["userInfo"] = json{{"userName", "contributor"}};
    } else if (kind == 2) {
        // Kind 2 has empty lists where kinds 0, 3 and 4 have null, so both ways of having no
        // entries occur.
        r["phones"] = json::array();
        r["addresses"] = json::array();
        r["socialMedias"] = json::array();
        r["userInfo"] = nullptr;
    } else {
        r["phones"] = nullptr;
        r["addresses"] = nullptr;
        r["socialMedias"] = nullptr;
        r["userInfo"] = nullptr;
    }
    return r;
}

} // namespace

std::optional<json> voterDetail(TestService &service, long long voterId)
{
    {
        // The lock ends with this block; the stored record is copied out under it, and deriving
        // one from the roll happens without it.
        std::lock_guard lock(storeMutex);
        const auto &mine = stores()[&service];
        if (auto it = mine.find(voterId); it != mine.end())
            return it->second;
    }
    // Reached only when nothing is saved for the voter. The derived record isn't stored, so a read
    // leaves no saved change behind.
    const std::optional<json> roll = rollVoter(voterId);
    if (!roll)
        return std::nullopt;
    return buildRecord(voterId, *roll);
}

void storeVoterDetail(TestService &service, long long voterId, json record)
{
    std::lock_guard lock(storeMutex);
    // Whatever is stored under an id is later served without asking the roll, which is why the
    // caller must have checked that the voter exists.
    stores()[&service][voterId] = std::move(record);
}

void resetVoterDetails(TestService &service)
{
    std::lock_guard lock(storeMutex);
    // Once the entry is gone, voterDetail derives records from the roll again. Erasing an absent
    // entry does nothing.
    stores().erase(&service);
    saveReplies().erase(&service);
}

void setVoterSaveReply(TestService &service, std::optional<SaveReply> reply)
{
    std::lock_guard lock(storeMutex);
    if (reply)
        saveReplies()[&service] = *reply;
    else
        saveReplies().erase(&service);
}

std::optional<SaveReply> voterSaveReply(TestService &service)
{
    std::lock_guard lock(storeMutex);
    // Uses find because [] would insert a blank reply, which would then count as one that was set.
    const auto it = saveReplies().find(&service);
    if (it == saveReplies().end())
        return std::nullopt;
    return it->second;
}

// Checks run from the outside in and stop at the first problem, so later ones may rely on earlier
// ones, such as the body being an object.
std::optional<std::string> saveBodyProblem(const nlohmann::json &body, long long voterId)
{
    // The texts of the form's fields are never null; the record's own fields may be.
    static const char *const texts[] = {"serialNo", "voterNo", "nameBn", "name", "fatherBn", "father",
                                        "motherBn", "mother", "dob", "boothNo"};
    static const char *const fields[] = {"occupation", "address", "divisionBn", "districtBn", "constituencyId",
                                         "constituencyName", "cityNameBn", "upazillaNameBn", "unionNameBn",
                                         "postNameBn", "wardNo", "center", "areaName", "imageUrl"};
    static const char *const answers[] = {"voteFor", "religion", "residenceStatus", "currentLocation",
                                          "politicalSupport", "socialInfluence", "physicalCondition",
                                          "serviceStatus", "incomeRange", "ethnicity", "bloodGroup", "comments"};
    if (!body.is_object())
        return "the body must be an object";
    // 31 is the id, 10 texts, 14 fields and 6 nested values. A body that also sends "roadNo",
    // "ocrText" or "voteCenterName" has too many keys and is refused. A new key needs both its
    // list and this count changed.
    if (body.size() != 31)
        return "the body must have 31 keys, not " + std::to_string(body.size());
    // The type is tested before the value is read, so an id sent as text is refused rather than
    // making get throw.
    if (!body.contains("id") || !body["id"].is_number_integer() || body["id"].get<long long>() != voterId)
        return "id must be the integer " + std::to_string(voterId);
    for (const char *key : texts)
        if (!body.contains(key) || !isText(body[key]))
            return std::string(key) + " must be a string";
    for (const char *key : fields)
        if (!body.contains(key) || !isTextOrNull(body[key]))
            return std::string(key) + " must be a string or null";
    for (const char *key : {"userVoterRelation", "additionalInfo", "phones", "addresses", "socialMedias", "userInfo"})
        if (!body.contains(key))
            return std::string(key) + " is missing";
    // Null isn't accepted here, unlike userInfo below: a voter without a relation is sent as
    // {"relation": null}.
    if (auto p = flatRecordProblem(body["userVoterRelation"], {"relation"}, "userVoterRelation"))
        return p;
    if (!body["userInfo"].is_null())
        if (auto p = flatRecordProblem(body["userInfo"], {"userName"}, "userInfo"))
            return p;
    if (auto p = listProblem(body["phones"], {"type", "number"}, "phones"))
        return p;
    if (auto p = listProblem(body["addresses"], {"type", "district", "upazilla", "thana", "union", "ward", "village",
                                                  "area", "road", "house"},
                             "addresses"))
        return p;
    if (auto p = listProblem(body["socialMedias"], {"domain", "username", "link"}, "socialMedias"))
        return p;
    const nlohmann::json &info = body["additionalInfo"];
    // 15 is the 12 answers plus userId, voterId and areaCode. A null or empty survey, as some
    // records hold, doesn't pass.
    if (!info.is_object() || info.size() != 15)
        return "additionalInfo must be an object with 15 keys";
    for (const char *key : answers)
        if (!info.contains(key) || !isTextOrNull(info[key]))
            return std::string("additionalInfo.") + key + " must be a string or null";
    // Records may carry this id and voterId as text, so a client has to turn them into integers
    // before sending a survey back.
    if (!info.contains("userId") || !info["userId"].is_number_integer())
        return "additionalInfo.userId must be an integer";
    if (!info.contains("voterId") || !info["voterId"].is_number_integer() || info["voterId"].get<long long>() != voterId)
        return "additionalInfo.voterId must be the integer " + std::to_string(voterId);
    if (!info.contains("areaCode") || !isTextOrNull(info["areaCode"]))
        return "additionalInfo.areaCode must be a string or null";
    return std::nullopt;
}

// Merges top-level keys only: a list or nested record in the body replaces the old one whole, so
// leaving a phone out of "phones" removes it. Keys that the body lacks keep their earlier values.
// The body must be an object, as saveBodyProblem ensures.
json savedRecord(const json &before, const nlohmann::json &body)
{
    json after = before;
    // The body's type sorts its keys while the record's keeps insertion order; writing each value
    // out and parsing it again converts between the two.
    for (auto it = body.begin(); it != body.end(); ++it)
        after[it.key()] = json::parse(it.value().dump());
    return after;
}

} // namespace sample
