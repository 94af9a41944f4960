#pragma once

// One voter's full record as the service keeps it: the roll entry plus what
// campaign workers have recorded (survey answers, phones, addresses, social media).
// Read strictly from JSON (a value of the wrong kind fails the whole record with
// JsonError) and written back with every key present, none as null.
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

using OptText = std::optional<QString>;

struct UserVoterRelation {
    OptText relation;

    static UserVoterRelation fromJson(const nlohmann::json &json);
    nlohmann::ordered_json toJson() const;
    bool operator==(const UserVoterRelation &) const = default;
};

struct Phone {
    OptText type;
    OptText number;

    static Phone fromJson(const nlohmann::json &json);
    nlohmann::ordered_json toJson() const;
    bool operator==(const Phone &) const = default;
};

struct Address {
    OptText type;
    OptText district;
    OptText upazilla;
    OptText thana;
    OptText union_; // JSON key "union"
    OptText ward;
    OptText village;
    OptText area;
    OptText road;
    OptText house;

    static Address fromJson(const nlohmann::json &json);
    nlohmann::ordered_json toJson() const;
    bool operator==(const Address &) const = default;
};

struct SocialMedia {
    OptText domain;
    OptText username;
    OptText link;

    static SocialMedia fromJson(const nlohmann::json &json);
    nlohmann::ordered_json toJson() const;
    bool operator==(const SocialMedia &) const = default;
};

struct UserInfo {
    OptText userName;

    static UserInfo fromJson(const nlohmann::json &json);
    nlohmann::ordered_json toJson() const;
    bool operator==(const UserInfo &) const = default;
};

// The survey answers. The three ids take any JSON value in its text form; a
// missing or null one reads as the text "null" (never none).
struct AdditionalInfo {
    OptText voteFor;           // a party's "full_name"
    OptText religion;          // a title of religionsList
    OptText residenceStatus;   // residenceTypeList
    OptText currentLocation;   // locationStatusList
    OptText politicalSupport;  // a party's "full_name"
    OptText socialInfluence;   // influenceTypeList
    OptText physicalCondition; // fitnessOptionsList
    OptText serviceStatus;     // serviceStatuList
    OptText incomeRange;       // incomeRangeList
    OptText ethnicity;         // ethnicityList
    OptText bloodGroup;        // bloodGroupList
    OptText comments;
    QString userId = QStringLiteral("null");
    QString voterId = QStringLiteral("null");
    QString areaCode = QStringLiteral("null");

    static AdditionalInfo fromJson(const nlohmann::json &json);
    nlohmann::ordered_json toJson() const;
    bool operator==(const AdditionalInfo &) const = default;
};

struct VoterDetailModel {
    qint64 id = 0;
    OptText imageUrl;
    OptText ocrText;
    OptText boothNo;
    OptText serialNo;
    OptText voterNo;
    OptText nameBn;
    OptText name;
    OptText fatherBn;
    OptText father;
    OptText motherBn;
    OptText mother;
    OptText occupation;
    OptText dob;
    OptText address;
    OptText divisionBn;
    OptText districtBn;
    OptText constituencyId;
    OptText constituencyName;
    OptText cityNameBn;
    OptText upazillaNameBn;
    OptText unionNameBn;
    OptText postNameBn;
    OptText wardNo;
    OptText center;
    OptText areaName;
    OptText roadNo;
    OptText voteCenterName;
    std::optional<UserVoterRelation> userVoterRelation;
    std::optional<AdditionalInfo> additionalInfo;
    std::optional<std::vector<Phone>> phones;
    std::optional<std::vector<Address>> addresses;
    std::optional<std::vector<SocialMedia>> socialMedias;
    std::optional<UserInfo> userInfo;

    // "id" must be an integer; the 27 texts take a string or null; nested records
    // and lists must be objects / arrays of objects. Unknown keys are ignored.
    static VoterDetailModel fromJson(const nlohmann::json &json);
    // All 34 keys in field order.
    nlohmann::ordered_json toJson() const;
    bool operator==(const VoterDetailModel &) const = default;
};
