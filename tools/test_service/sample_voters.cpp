#include "sample_voters.h"

#include <random>
#include <string>
#include <vector>

namespace sample {
namespace {

struct Name {
    const char *bn;
    const char *en;
};

const std::vector<Name> maleGiven = {
    {"মোঃ রহিম", "Md. Rahim"},     {"আব্দুল করিম", "Abdul Karim"}, {"মোঃ জসিম উদ্দিন", "Md. Jasim Uddin"},
    {"নুরুল ইসলাম", "Nurul Islam"}, {"মোঃ শফিকুল", "Md. Shafiqul"}, {"আবুল কালাম", "Abul Kalam"},
    {"মোঃ হাবিবুর", "Md. Habibur"}, {"রফিকুল ইসলাম", "Rafiqul Islam"}, {"সুমন চন্দ্র", "Sumon Chandra"},
    {"মোঃ আনোয়ার", "Md. Anowar"},   {"মিজানুর রহমান", "Mizanur Rahman"}, {"বিপ্লব কুমার", "Biplob Kumar"},
};
const std::vector<Name> femaleGiven = {
    {"রহিমা খাতুন", "Rahima Khatun"}, {"ফাতেমা বেগম", "Fatema Begum"}, {"নাসরিন আক্তার", "Nasrin Akter"},
    {"শাহানা পারভীন", "Shahana Parvin"}, {"মোছাঃ রাশেদা", "Mst. Rasheda"}, {"হালিমা খাতুন", "Halima Khatun"},
    {"শিউলি রানী", "Shiuli Rani"},   {"আমেনা বেগম", "Amena Begum"},   {"জেসমিন আক্তার", "Jesmin Akter"},
};
const std::vector<const char *> occupations = {"কৃষক", "গৃহিণী", "ব্যবসা", "ছাত্র/ছাত্রী", "চাকরি", "দিনমজুর", "শিক্ষক"};
const std::vector<const char *> villages = {"চরপাড়া", "কুল্লাগড়া", "বিরিশিরি", "ভবানীপুর", "শিবগঞ্জ", "গাঁওকান্দিয়া"};

std::string twoDigits(unsigned v)
{
    return (v < 10 ? "0" : "") + std::to_string(v);
}

} // namespace

nlohmann::ordered_json centreVoters(int centerId, int count, unsigned seed)
{
    std::mt19937 rng(seed ^ unsigned(centerId));
    auto pick = [&rng](std::size_t n) { return std::size_t(rng() % n); };
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    const std::string centre = "কুল্লাগড়া সরকারি প্রাথমিক বিদ্যালয়";
    for (int i = 0; i < count; ++i) {
        const bool female = i % 2 == 1;
        const Name &self = female ? femaleGiven[pick(femaleGiven.size())] : maleGiven[pick(maleGiven.size())];
        const Name &father = maleGiven[pick(maleGiven.size())];
        const Name &mother = femaleGiven[pick(femaleGiven.size())];
        const char *occupation = female && i % 3 ? "গৃহিণী" : occupations[pick(occupations.size())];
        const char *village = villages[pick(villages.size())];
        const std::string dob = twoDigits(1 + unsigned(pick(28))) + "/" + twoDigits(1 + unsigned(pick(12))) + "/"
                              + std::to_string(1950 + pick(55));
        const std::string voterNo = "7213" + std::to_string(10000000 + centerId % 1000 * 10000 + i);
        const std::string address = std::string(village) + ", দুর্গাপুর";
        // Most roll entries carry no English names.
        const bool english = i % 4 == 0;
        nlohmann::ordered_json v;
        v["id"] = centerId * 100000LL + i + 1;
        v["serialNo"] = i + 1;
        v["voterNo"] = voterNo;
        v["nameBn"] = self.bn;
        v["name"] = english ? nlohmann::ordered_json(self.en) : nlohmann::ordered_json(nullptr);
        v["fatherBn"] = father.bn;
        v["father"] = english ? nlohmann::ordered_json(father.en) : nlohmann::ordered_json(nullptr);
        v["motherBn"] = mother.bn;
        v["mother"] = english ? nlohmann::ordered_json(mother.en) : nlohmann::ordered_json(nullptr);
        v["occupation"] = occupation;
        v["dob"] = dob;
        v["address"] = address;
        v["divisionBn"] = "ময়মনসিংহ";
        v["districtBn"] = "নেত্রকোনা";
        v["constituencyId"] = 158;
        v["constituencyName"] = "নেত্রকোনা-১";
        v["cityNameBn"] = nullptr;
        v["upazillaNameBn"] = "দুর্গাপুর";
        v["unionNameBn"] = "কুল্লাগড়া";
        v["postNameBn"] = "দুর্গাপুর";
        v["wardNo"] = 1 + int(pick(9));
        v["center"] = centre;
        v["centerId"] = centerId;
        v["areaName"] = village;
        v["voteFor"] = nullptr;
        // The recognised roll entry is kept for a few voters only.
        if (i % 8 == 0)
            v["ocrText"] = std::to_string(i + 1) + ". নাম: " + self.bn + " ভোটার নং: " + voterNo + " পিতা: " + father.bn
                         + " মাতা: " + mother.bn;
        else
            v["ocrText"] = nullptr;
        list.push_back(std::move(v));
    }
    return list;
}

} // namespace sample
