/*
 * Checks the sample lookup tree first as data and then as a user would walk it. One test reads it
 * with the strict reader and counts districts and seats. The other stores it in the local
 * database, lets the chooser state load it, taps through each road down to the wards and collects
 * the centres shown. That set has to equal the centres the sample marks as reachable, so the tree,
 * the chooser and the centre list are held together.
 */
#include "model/lookup.h"
#include "provider/voter_list_parent_state.h"
#include "sample_lookup.h"
#include "service/hive_database.h"
#include "support/test_env.h"

#include <gtest/gtest.h>
#include <set>

namespace {

using nlohmann::json;
using Row = VoterListParentState::Row;

// Acts like a tap on the chip with this label in the given row. A missing label is looked up as an
// empty text. FAIL leaves only this helper, so the calling test records the failure and goes on.
void tapLabel(VoterListParentState &state, Row row, const std::optional<QString> &label)
{
    for (const auto &r : state.chipRows())
        if (r.row == row)
            for (const json &item : r.items)
                if (item.value("nameBn", std::string()) == label.value_or(QString()).toStdString()) {
                    // Returns right after the choice, because choosing can change the rows that
                    // the loops are walking through.
                    state.choose(row, item);
                    return;
                }
    FAIL() << "no chip " << label.value_or(QString()).toStdString();
}

TEST(SampleLookup, CountryTreeReadsStrictly)
{
    const auto tree = readStoredLookupTree(json(sample::lookupTree()));
    ASSERT_EQ(tree.size(), 8u);
    size_t districts = 0;
    std::set<qint64> seatNumbers;
    for (const Lookup &division : tree) {
        ASSERT_TRUE(division.districts.has_value());
        districts += division.districts->size();
        // value() throws when a district has no seat list, so such a district fails the test and
        // isn't skipped.
        for (const District &district : *division.districts)
            for (const Constituency &seat : district.constituencies.value())
                seatNumbers.insert(seat.constituencyId.value());
    }
    EXPECT_EQ(districts, 64u);
    // The set drops repeats. With 300 different whole numbers, the lowest 1 and the highest 300,
    // no number between them can be missing.
    EXPECT_EQ(seatNumbers.size(), 300u);
    EXPECT_EQ(*seatNumbers.begin(), 1);
    EXPECT_EQ(*seatNumbers.rbegin(), 300);
}

TEST(SampleLookup, EveryListedCentreIsReachedThroughTheChooserAndNoOther)
{
    TestEnv env;
    HiveDatabase::initialize();
    // Stored before the state is asked to load, which then finds the sample tree in the box.
    HiveDatabase::set(VoterListParentState::lookupBoxKey, json(sample::lookupTree()));
    VoterListParentState state;
    state.loadLookUpData(false);

    // Walks every road the tree offers and records the centres the chooser shows.
    std::set<qint64> shown;
    auto record = [&] {
        for (const Center &c : state.centers())
            shown.insert(c.id);
    };
    for (const Lookup &division : state.lookupData())
        for (const District &district : division.districts.value_or(std::vector<District>{}))
            for (const Constituency &seat : district.constituencies.value_or(std::vector<Constituency>{})) {
                // A seat without upazilas offers no road to a centre, so there is nothing to tap.
                if (!seat.upazillas)
                    continue;
                for (const Upazilla &upazila : *seat.upazillas) {
                    // Each road starts again from the division, so a union or ward left chosen by
                    // the road before can't carry over.
                    auto toUpazila = [&] {
                        tapLabel(state, Row::division, division.nameBn);
                        tapLabel(state, Row::district, district.nameBn);
                        tapLabel(state, Row::constituency, seat.nameBn);
                        tapLabel(state, Row::upazilla, upazila.nameBn);
                    };
                    // Records the centres at the union itself and again at each of its wards. The
                    // row is a parameter because a union stands in one row when it belongs to the
                    // upazila directly and in another when it is under a city.
                    auto throughUnion = [&](Row row, const Union &u) {
                        tapLabel(state, row, u.nameBn);
                        record();
                        for (const Ward &w : u.wards.value_or(std::vector<Ward>{})) {
                            tapLabel(state, Row::ward, w.nameBn);
                            record();
                        }
                    };
                    for (const Union &u : upazila.unions.value_or(std::vector<Union>{})) {
                        toUpazila();
                        tapLabel(state, Row::type, VoterListParentState::typeUnion);
                        throughUnion(Row::cityOrUnion, u);
                    }
                    for (const City &city : upazila.cities.value_or(std::vector<City>{}))
                        for (const Union &u : city.unions.value_or(std::vector<Union>{})) {
                            toUpazila();
                            tapLabel(state, Row::type, VoterListParentState::typeCity);
                            tapLabel(state, Row::cityOrUnion, city.nameBn);
                            throughUnion(Row::unionUnderCity, u);
                        }
                }
            }

    std::set<qint64> reachable, ids;
    for (const sample::LookupCentre &c : sample::lookupCentres()) {
        // insert() reports false in second when the id was already there.
        EXPECT_TRUE(ids.insert(c.id).second) << "duplicate centre id " << c.id;
        if (c.reachable)
            reachable.insert(c.id);
        EXPECT_GE(c.voters, 30) << c.id;
        EXPECT_LE(c.voters, 5000) << c.id;
    }
    // Equality works both ways: it finds a centre marked reachable that no road shows, and one
    // shown that isn't marked.
    EXPECT_EQ(shown, reachable);
    ASSERT_NE(sample::lookupCentre(5012), nullptr);
    EXPECT_EQ(sample::lookupCentre(5012)->nameBn, "কুল্লাগড়া সরকারি প্রাথমিক বিদ্যালয়");
    EXPECT_EQ(sample::lookupCentre(6101)->voters, 5000);
    // At least one listed centre is off every road, so the flag above really separates two groups.
    EXPECT_FALSE(sample::lookupCentre(5079)->reachable);
}

} // namespace
