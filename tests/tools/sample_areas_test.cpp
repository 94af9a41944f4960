// The local service's sample areas agree with the seat table, with the boundary data in
// the repository and with each other, so that a demo never shows a seat with another
// district's upazilas or a centre's slips with two centre names.
#include "candidate_sample.h"
#include "data/ashon.h"
#include "model/voter_list_search.h"
#include "result_sample.h"
#include "sample_lookup.h"
#include "sample_voters.h"
#include "service/voter_list_loader.h"
#include "support/wait.h"
#include "test_service.h"

#include <QFile>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using json = nlohmann::json;

// Gives null when the file can't be opened and a discarded value when it isn't valid JSON, since
// the last argument of parse turns exceptions off. Neither is an array, so the caller's single
// is_array check catches both.
json readBoundary(const char *file)
{
    QFile f(QStringLiteral(VELMORA_REPO_BOUNDARIES "/") + QLatin1String(file));
    if (!f.open(QIODevice::ReadOnly))
        return json();
    return json::parse(f.readAll().toStdString(), nullptr, false);
}

// The seat table spells some districts as they are spelled today; the boundary tables
// keep the older spellings.
std::string boundaryDistrict(const std::string &seatTableDistrict)
{
    // Maps today's spelling to the older one. A district that isn't listed is spelled alike in
    // both tables and passes through unchanged. The last pair differs only in its apostrophe,
    // typographic in the seat table and plain in the boundary tables.
    static const std::map<std::string, std::string> respelled = {
        {"Bogura", "Bogra"},           {"Chapai Nawabganj", "Nawabganj"},   {"Jashore", "Jessore"},
        {"Barishal", "Barisal"},       {"Jhalokathi", "Jhalokati"},         {"Netrokona", "Netrakona"},
        {"Moulvibazar", "Maulvibazar"}, {"Brahmanbaria", "Brahamanbaria"}, {"Cumilla", "Comilla"},
        {"Chattogram", "Chittagong"},  {"Cox\u2019s Bazar", "Cox's Bazar"},
    };
    const auto it = respelled.find(seatTableDistrict);
    return it == respelled.end() ? seatTableDistrict : it->second;
}

// "Netrokona-1" -> "Netrokona"; a district of one seat has no number.
std::string districtOfSeat(const std::string &seatName)
{
    // Searches from the end, so only the part after the last dash is cut off and a dash within a
    // district's name would stay.
    const auto dash = seatName.rfind('-');
    return dash == std::string::npos ? seatName : seatName.substr(0, dash);
}

// One seat of the lookup tree, flattened together with the English name of the district it is
// filed under.
struct TreeSeat {
    std::string nameBn;
    std::string districtEn;
    json upazilas; // null when the seat leads nowhere
};

// Flattens divisions, districts and seats into a map keyed by seat number. A number filed twice
// would replace the earlier entry, so a size of 300 means 300 different numbers.
std::map<int, TreeSeat> treeSeats()
{
    std::map<int, TreeSeat> out;
    // Written out and parsed again, so the loops below walk a plain json value that lives as long
    // as they do.
    const json tree = json::parse(sample::lookupTree().dump());
    for (const json &division : tree)
        for (const json &district : division.at("districts"))
            for (const json &seat : district.at("constituencies"))
                out[seat.at("constituencyId").get<int>()] = {seat.at("nameBn").get<std::string>(),
                                                             district.at("nameEn").get<std::string>(),
                                                             seat.value("upazillas", json())};
    return out;
}

} // namespace

TEST(SampleAreas, EverySeatHasTheSeatTablesNumberAndNameEverywhere)
{
    const auto tree = treeSeats();
    const json results = json::parse(result_sample::mapJson(TestService::Options().seed));
    const auto &candidates = candidate_sample::seats();
    const auto &table = ashonList();
    // The sizes are asserted before the loop because it reads all the lists by position, with seat
    // n at index n - 1.
    ASSERT_EQ(table.size(), 300u);
    ASSERT_EQ(tree.size(), 300u);
    ASSERT_EQ(results.size(), 300u);
    ASSERT_EQ(candidates.size(), 300u);
    for (int n = 1; n <= 300; ++n) {
        const std::string name = table[std::size_t(n - 1)].at("constituencyNameBn").get<std::string>();
        SCOPED_TRACE(name);
        // The seat table holds its ids as text. The other checks take row n - 1 as the reference
        // for seat n, so a table out of order stops the test here.
        ASSERT_EQ(std::stoi(table[std::size_t(n - 1)].at("constituencyId").get<std::string>()), n);
        // Checked first because at() throws for a missing number, which would hide which seat is
        // absent.
        ASSERT_TRUE(tree.count(n));
        EXPECT_EQ(tree.at(n).nameBn, name) << "lookup tree";
        // The tree files the seat under the seat table's district.
        EXPECT_EQ(tree.at(n).districtEn,
                  districtOfSeat(table[std::size_t(n - 1)].at("constituencyName").get<std::string>()));
        EXPECT_EQ(results[std::size_t(n - 1)].at("constituencyId").get<int>(), n);
        EXPECT_EQ(results[std::size_t(n - 1)].at("constituencyName").get<std::string>(), name) << "result list";
        EXPECT_EQ(candidates[std::size_t(n - 1)].number, n);
        EXPECT_EQ(candidates[std::size_t(n - 1)].nameBn, name) << "candidate sheet";
    }
}

TEST(SampleAreas, EverySeatsUpazilasAreItsOwnAndLieInItsDistrict)
{
    const json composition = readBoundary("constituencies_composition.json");
    const json upazilas = readBoundary("upazilas.json");
    const json districts = readBoundary("districts.json");
    ASSERT_TRUE(composition.is_array() && upazilas.is_array() && districts.is_array());

    std::set<std::string> districtNames;
    for (const json &d : districts)
        districtNames.insert(d.at("name").get<std::string>());
    std::multimap<std::string, std::string> upazilaDistricts; // name -> district (names repeat across districts)
    for (const json &u : upazilas)
        upazilaDistricts.emplace(u.at("name").get<std::string>(), u.at("parent").get<std::string>());

    // Every district of the seat table is one of the boundary tables' districts.
    const auto &table = ashonList();
    for (const auto &row : table)
        EXPECT_TRUE(districtNames.count(boundaryDistrict(districtOfSeat(row.at("constituencyName").get<std::string>()))))
            << row.at("constituencyName").get<std::string>();

    // Counts the seats that are really checked. Without it, a tree in which no seat leads anywhere
    // would skip every round of the loop and pass.
    int seatsWithUpazilas = 0;
    for (const auto &[n, seat] : treeSeats()) {
        if (seat.upazilas.is_null())
            continue;
        ++seatsWithUpazilas;
        SCOPED_TRACE(seat.nameBn);
        // The upazila table names its parents in the older spelling, so the seat's district is
        // converted before comparing: "Netrokona-1" becomes "Netrokona" and then "Netrakona".
        const std::string district =
            boundaryDistrict(districtOfSeat(table[std::size_t(n - 1)].at("constituencyName").get<std::string>()));
        // The composition file is read by position as well; the id check on the next line proves
        // that row n - 1 belongs to seat n.
        const json &own = composition.at(std::size_t(n - 1));
        ASSERT_EQ(own.at("id").get<int>(), n);
        const auto listed = own.at("upazilas").get<std::vector<std::string>>();
        // A seat either has no upazila list at all or one with entries. An empty list would lead
        // the chooser into a dead end.
        ASSERT_FALSE(seat.upazilas.empty());
        for (const json &upazila : seat.upazilas) {
            const std::string name = upazila.at("nameEn").get<std::string>();
            SCOPED_TRACE(upazila.at("nameBn").get<std::string>() + " / " + name);
            // The first of two checks: the upazila must be listed for this very seat. The second
            // looks at the district, so the two boundary files are also held against each other.
            EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << "not one of the seat's upazilas";
            bool inDistrict = false;
            // Goes through all upazilas of this name and needs one in the right district. A
            // namesake in another district is no failure.
            for (auto [it, end] = upazilaDistricts.equal_range(name); it != end; ++it)
                inDistrict |= it->second == district;
            EXPECT_TRUE(inDistrict) << "no upazila of that name in " << district;
        }
    }
    EXPECT_EQ(seatsWithUpazilas, 3);
}

TEST(SampleAreas, EveryCentresVotersCarryItsNameAndPlaceAndTheirRollText)
{
    std::set<std::string> centreNames;
    for (const sample::LookupCentre &centre : sample::lookupCentres()) {
        SCOPED_TRACE(centre.nameBn);
        // Asks for exactly as many voters as the tree promises for the centre, so the count shown
        // in the chooser and the length of the roll agree.
        const auto voters = sample::centreVoters(int(centre.id), centre.voters);
        ASSERT_EQ(int(voters.size()), centre.voters);
        // Asserts are used inside the loop so that the first wrong voter ends the test, where a
        // centre of 5000 could otherwise report thousands of failures.
        for (const auto &v : voters) {
            ASSERT_EQ(v.at("center").get<std::string>(), centre.nameBn);
            ASSERT_EQ(v.at("centerId").get<long long>(), centre.id);
            ASSERT_EQ(v.at("constituencyId").get<int>(), centre.seatNo);
            ASSERT_EQ(v.at("constituencyName").get<std::string>(), centre.seatBn);
            ASSERT_EQ(v.at("upazillaNameBn").get<std::string>(), centre.upazila);
            // The type is checked first because reading a null or a number as a string would
            // throw.
            ASSERT_TRUE(v.at("ocrText").is_string());
            const std::string ocr = v.at("ocrText").get<std::string>();
            // The roll text has to contain the Bangla names of the voter and both parents letter
            // for letter, as the record gives them.
            for (const char *key : {"nameBn", "fatherBn", "motherBn"})
                ASSERT_NE(ocr.find(v.at(key).get<std::string>()), std::string::npos) << key << " in " << ocr;
        }
        centreNames.insert(centre.nameBn);
    }
    // An id outside the tree still gets one name for all its voters.
    const auto stray = sample::centreVoters(9999, 20);
    // Comparing each voter with the first is enough to show that they all share one name.
    for (const auto &v : stray)
        EXPECT_EQ(v.at("center"), stray[0].at("center"));
    // The made-up name must not be that of a centre in the tree, or the stray voters would seem to
    // belong there.
    EXPECT_EQ(centreNames.count(stray[0].at("center").get<std::string>()), 0u);
}

TEST(SampleAreas, ABanglaPlainSearchFindsEveryVoterWithTheNameInTheirFamily)
{
    const sample::LookupCentre *big = sample::lookupCentre(6101);
    ASSERT_NE(big, nullptr);
    // The size matters: this is the longest roll in the tree, so the search is tried at the upper
    // limit of what the service serves.
    ASSERT_EQ(big->voters, 5000);
    const json roll = json::parse(sample::centreVoters(6101, big->voters).dump());
    QList<VoterModel> voters;
    std::set<qint64> expected;
    const std::string rahima = "রহিমা";
    for (const json &v : roll) {
        // Rows become models through the loader's own conversion, so the search sees what it would
        // see in the app.
        voters.append(VoterListLoader::recordOf(v, 6101));
        // The expected ids come straight from the JSON, independent of the search under test. A
        // voter with the name in two fields enters the set once.
        for (const char *key : {"nameBn", "fatherBn", "motherBn"})
            if (v.at(key).get<std::string>().find(rahima) != std::string::npos)
                expected.insert(v.at("id").get<qint64>());
    }
    // Keeps the comparison meaningful: with a roll that lacked the name, two empty sets would be
    // equal.
    ASSERT_GT(expected.size(), 500u);
    std::set<qint64> found;
    for (const VoterModel &v : VoterListSearch::plainMatches(voters, QString::fromStdString(rahima)))
        found.insert(v.id);
    EXPECT_EQ(found, expected);
}

// The plain and the ranked search of a voter list look at the English names, not the
// Bangla ones: every sample voter has them, so that a misspelt English name finds its voter
// on the local service too.
TEST(SampleAreas, EveryVoterHasEnglishNamesThatARankedSearchWithATypoFinds)
{
    const json roll = json::parse(sample::centreVoters(5012, 40).dump());
    QList<VoterModel> voters;
    for (const json &v : roll) {
        for (const char *key : {"name", "father", "mother"})
            ASSERT_TRUE(v.at(key).is_string() && !v.at(key).get<std::string>().empty())
                << key << " of voter " << v.at("id");
        voters.append(VoterListLoader::recordOf(v, 5012));
    }
    // The search gets a function that hands out the voters. The list is captured by copy, so it
    // doesn't depend on the local variable.
    VoterListSearch search([voters] { return voters; });
    // Keeps setText below from announcing a change, so that the explicit filterVoters call is what
    // starts the search for each name.
    search.searchField()->blockSignals(true);
    search.setUseFuzzySearch(true);
    // Waits for any search set off by the change of mode, so its result can't be mistaken for that
    // of the first name.
    ASSERT_TRUE(waitUntil([&] { return !search.isSearching(); }));
    for (const VoterModel &voter : voters.mid(0, 4)) {
        // One letter of the name dropped: "Fatema Begum" -> "Fatma Begum".
        const QString typo = QString(*voter.name).remove(3, 1);
        SCOPED_TRACE(typo.toStdString());
        search.searchField()->setText(typo);
        search.filterVoters();
        ASSERT_TRUE(waitUntil([&] { return !search.isSearching(); }));
        // pageVoters gives one page only. If the matches filled more than that, the voter could be
        // on a later page and the check below would fail for the wrong reason.
        ASSERT_LE(search.filteredCount(), VoterListSearch::pageSize);
        QList<qint64> found;
        for (const VoterModel &v : search.pageVoters())
            found.append(v.id);
        // Other voters with similar names may be found too, so only the presence of the right one
        // is required.
        EXPECT_TRUE(found.contains(voter.id));
    }
}
