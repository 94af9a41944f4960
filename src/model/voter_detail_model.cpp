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

} // namespace

using json_read::optText;

UserVoterRelation UserVoterRelation::fromJson(const json &j)
{
    return {optText(j, "relation")};
}

ordered_json UserVoterRelation::toJson() const
{
    ordered_json j;
    j["relation"] = textJson(relation);
    return j;
}

Phone Phone::fromJson(const json &j)
{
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
    a.type = optText(j, "type");
    a.district = optText(j, "district");
    a.upazilla = optText(j, "upazilla");
    a.thana = optText(j, "thana");
    a.union_ = optText(j, "union");
    a.ward = optText(j, "ward");
    a.village = optText(j, "village");
    a.area = optText(j, "area");
    a.road = optText(j, "road");
    a.house = optText(j, "house");
    return a;
}

ordered_json Address::toJson() const
{
    ordered_json j;
    j["type"] = textJson(type);
    j["district"] = textJson(district);
    j["upazilla"] = textJson(upazilla);
    j["thana"] = textJson(thana);
    j["union"] = textJson(union_);
    j["ward"] = textJson(ward);
    j["village"] = textJson(village);
    j["area"] = textJson(area);
    j["road"] = textJson(road);
    j["house"] = textJson(house);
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
    a.voteFor = optText(j, "voteFor");
    a.religion = optText(j, "religion");
    a.residenceStatus = optText(j, "residenceStatus");
    a.currentLocation = optText(j, "currentLocation");
    a.politicalSupport = optText(j, "politicalSupport");
    a.socialInfluence = optText(j, "socialInfluence");
    a.physicalCondition = optText(j, "physicalCondition");
    a.serviceStatus = optText(j, "serviceStatus");
    a.incomeRange = optText(j, "incomeRange");
    a.ethnicity = optText(j, "ethnicity");
    a.bloodGroup = optText(j, "bloodGroup");
    a.comments = optText(j, "comments");
    const QString null = QStringLiteral("null");
    a.userId = json_read::optAnyAsText(j, "userId").value_or(null);
    a.voterId = json_read::optAnyAsText(j, "voterId").value_or(null);
    a.areaCode = json_read::optAnyAsText(j, "areaCode").value_or(null);
    return a;
}

ordered_json AdditionalInfo::toJson() const
{
    ordered_json j;
    j["voteFor"] = textJson(voteFor);
    j["religion"] = textJson(religion);
    j["residenceStatus"] = textJson(residenceStatus);
    j["currentLocation"] = textJson(currentLocation);
    j["politicalSupport"] = textJson(politicalSupport);
    j["socialInfluence"] = textJson(socialInfluence);
    j["physicalCondition"] = textJson(physicalCondition);
    j["serviceStatus"] = textJson(serviceStatus);
    j["incomeRange"] = textJson(incomeRange);
    j["ethnicity"] = textJson(ethnicity);
    j["bloodGroup"] = textJson(bloodGroup);
    j["comments"] = textJson(comments);
    j["userId"] = userId.toStdString();
    j["voterId"] = voterId.toStdString();
    j["areaCode"] = areaCode.toStdString();
    return j;
}

VoterDetailModel VoterDetailModel::fromJson(const json &j)
{
    VoterDetailModel m;
    m.id = json_read::integer(j, "id");
    m.imageUrl = optText(j, "imageUrl");
    m.ocrText = optText(j, "ocrText");
    m.boothNo = optText(j, "boothNo");
    m.serialNo = optText(j, "serialNo");
    m.voterNo = optText(j, "voterNo");
    m.nameBn = optText(j, "nameBn");
    m.name = optText(j, "name");
    m.fatherBn = optText(j, "fatherBn");
    m.father = optText(j, "father");
    m.motherBn = optText(j, "motherBn");
    m.mother = optText(j, "mother");
    m.occupation = optText(j, "occupation");
    m.dob = optText(j, "dob");
    m.address = optText(j, "address");
    m.divisionBn = optText(j, "divisionBn");
    m.districtBn = optText(j, "districtBn");
    m.constituencyId = optText(j, "constituencyId");
    m.constituencyName = optText(j, "constituencyName");
    m.cityNameBn = optText(j, "cityNameBn");
    m.upazillaNameBn = optText(j, "upazillaNameBn");
    m.unionNameBn = optText(j, "unionNameBn");
    m.postNameBn = optText(j, "postNameBn");
    m.wardNo = optText(j, "wardNo");
    m.center = optText(j, "center");
    m.areaName = optText(j, "areaName");
    m.roadNo = optText(j, "roadNo");
    m.voteCenterName = optText(j, "voteCenterName");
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

ordered_json VoterDetailModel::toJson() const
{
    ordered_json j;
    j["id"] = id;
    j["imageUrl"] = textJson(imageUrl);
    j["ocrText"] = textJson(ocrText);
    j["boothNo"] = textJson(boothNo);
    j["serialNo"] = textJson(serialNo);
    j["voterNo"] = textJson(voterNo);
    j["nameBn"] = textJson(nameBn);
    j["name"] = textJson(name);
    j["fatherBn"] = textJson(fatherBn);
    j["father"] = textJson(father);
    j["motherBn"] = textJson(motherBn);
    j["mother"] = textJson(mother);
    j["occupation"] = textJson(occupation);
    j["dob"] = textJson(dob);
    j["address"] = textJson(address);
    j["divisionBn"] = textJson(divisionBn);
    j["districtBn"] = textJson(districtBn);
    j["constituencyId"] = textJson(constituencyId);
    j["constituencyName"] = textJson(constituencyName);
    j["cityNameBn"] = textJson(cityNameBn);
    j["upazillaNameBn"] = textJson(upazillaNameBn);
    j["unionNameBn"] = textJson(unionNameBn);
    j["postNameBn"] = textJson(postNameBn);
    j["wardNo"] = textJson(wardNo);
    j["center"] = textJson(center);
    j["areaName"] = textJson(areaName);
    j["roadNo"] = textJson(roadNo);
    j["voteCenterName"] = textJson(voteCenterName);
    j["userVoterRelation"] = writeNested(userVoterRelation);
    j["additionalInfo"] = writeNested(additionalInfo);
    j["phones"] = writeList(phones);
    j["addresses"] = writeList(addresses);
    j["socialMedias"] = writeList(socialMedias);
    j["userInfo"] = writeNested(userInfo);
    return j;
}
