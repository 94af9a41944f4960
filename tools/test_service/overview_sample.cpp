/*
 * Builds a sample results tree of a country, from divisions down to unions, with party shares on
 * its areas. Area names come from an embedded JSON outline; union names, shares and the choice of
 * areas without shares come from hashing the seed with an area's path, so one seed gives one tree.
 * A single counter numbers the nodes as they are made. The rejected variant is the same tree with
 * one id spoiled.
 */
#include "overview_sample.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace overview_sample {
extern const std::string_view areaOutline; // generated from the boundary tables
}

namespace {

using Json = nlohmann::ordered_json;

// FNV-1a with the seed mixed into the start value. Bytes are read as unsigned char, since a signed
// char would extend the sign of Bangla text and change the hash.
std::uint32_t hashOf(unsigned seed, const std::string &text)
{
    std::uint32_t h = 2166136261u ^ seed;
    for (unsigned char c : text) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

// Five shares that add up to about 100, led by BNP or TKV as the hash decides.
Json parties(unsigned seed, const std::string &where)
{
    static const std::array<const char *, 5> names = {"Party.TKV", "Party.BNP", "Party.IAB", "Party.NCP", "Party.JP"};
    std::uint32_t h = hashOf(seed, where);
    std::array<double, 5> weight{};
    for (size_t i = 0; i < weight.size(); ++i) {
        weight[i] = 5 + double(h % 40);
        h = h * 1103515245u + 12345u;
    }
    // Index 0 or 1 gains 35 on weights of 5 to 44, so it usually leads, but 40 can still lose to
    // 44. The shift avoids the lowest bit, which merely alternates from step to step in this
    // generator.
    weight[(h >> 8) % 2] += 35; // one of the two large parties leads most areas
    double total = 0;
    for (double w : weight)
        total += w;
    Json list = Json::array();
    // Weights 54, 30, 12, 8 and 16 total 120 and give 45, 25, 10, 6.67 and 13.33. Each share is
    // rounded alone, so a sum can miss 100 by a few hundredths.
    for (size_t i = 0; i < names.size(); ++i)
        list.push_back({{"name", names[i]}, {"percentage", std::round(weight[i] / total * 10000) / 100}});
    return list;
}

// True for about one area in 17; the shifted seed separates this choice from the shares.
bool withoutParties(unsigned seed, const std::string &where)
{
    return hashOf(seed + 7, where) % 17 == 0;
}

std::string shownName(const std::string &name)
{
    // Names as other sources write them, so that the app's second, normalised lookup is used.
    if (name == "Comilla")
        return "Comilla District";
    if (name == "Dhaka-03")
        return "Dhaka-3";
    if (name == "Bogra")
        return "Bogura"; // matches no boundary feature
    return name;
}

const std::array<const char *, 12> unionStems = {"চর", "পূর্ব", "পশ্চিম", "উত্তর", "দক্ষিণ", "নতুন",
                                                  "পুরান", "মধ্য", "বড়", "ছোট", "কালী", "শ্রী"};
const std::array<const char *, 10> unionRoots = {"গোপালপুর", "রামপুর", "কৃষ্ণপুর", "বাজিতপুর", "হরিপুর",
                                                  "চন্দনপুর", "শিবপুর", "আলমনগর", "বিষ্ণুপুর", "নারায়ণপুর"};

// Takes the next id, so a parent must be made before its children to get the lower number. The
// hash uses `where`, not the shown name, so a respelling leaves the shares alone.
Json node(int &id, const char *level, const std::string &name, unsigned seed, const std::string &where)
{
    Json n = {{"id", id++}, {"name", shownName(name)}, {"level", level}};
    if (!withoutParties(seed, where))
        n["parties"] = parties(seed, where);
    return n;
}

} // namespace

namespace overview_sample {

Json tree(unsigned seed)
{
    const Json outline = Json::parse(areaOutline);
    int id = 0;
    Json root = {{"id", id++}, {"name", "Bangladesh"}, {"level", "country"}, {"parties", parties(seed, "Bangladesh")}};
    root["divisions"] = Json::array();
    for (const auto &division : outline) {
        const std::string dn = division.at("name");
        Json dv = node(id, "division", dn, seed, dn);
        dv["parties"] = parties(seed, dn); // every division has data
        dv["districts"] = Json::array();
        for (const auto &district : division.at("districts")) {
            const std::string sn = district.at("name");
            // The path keeps a district from sharing its figures with a division of the same name.
            Json ds = node(id, "district", sn, seed, dn + "/" + sn);
            ds["constituencies"] = Json::array();
            for (const auto &seat : district.at("seats")) {
                const std::string cn = seat.at("name");
                Json cs = node(id, "constituency", cn, seed, cn);
                cs["upazillas"] = Json::array();
                for (const auto &upazila : seat.at("upazilas")) {
                    const std::string un = upazila;
                    const std::string where = cn + "/" + un;
                    Json up = node(id, "upazila", un, seed, where);
                    Json unions = Json::array();
                    const int count = 3 + int(hashOf(seed, where) % 3);
                    for (int i = 0; i < count; ++i) {
                        // Dividing by 13 unties root from stem: with h % 10, an even stem index
                        // would always bring an even root index.
                        const std::uint32_t h = hashOf(seed + unsigned(i) + 1, where);
                        const std::string name = std::string(unionStems[h % unionStems.size()])
                                                 + unionRoots[(h / 13) % unionRoots.size()] + " ইউনিয়ন";
                        unions.push_back(node(id, "union", name, seed, where + "/" + std::to_string(i)));
                    }
                    up["unions"] = std::move(unions);
                    cs["upazillas"].push_back(std::move(up));
                }
                ds["constituencies"].push_back(std::move(cs));
            }
            dv["districts"].push_back(std::move(ds));
        }
        root["divisions"].push_back(std::move(dv));
    }
    // An area the boundary data does not know.
    Json extra = {{"id", id++}, {"name", "Faridpur"}, {"level", "division"}, {"parties", parties(seed, "Faridpur")},
                  {"districts", Json::array()}};
    root["divisions"].push_back(std::move(extra));
    return root;
}

Json rejectedTree(unsigned seed)
{
    Json t = tree(seed);
    // Every other id is an integer. The outline needs a third division with at least one district
    // for this to hit a real node.
    t["divisions"][2]["districts"][0]["id"] = "x";
    return t;
}

} // namespace overview_sample
