/*
 * Drives ProviderResult against the test service: it loads the country map and single seats, fills
 * the user's own seat lists, and searches and expands seats. Each load takes the asking screen and
 * a completion; a test passes a Waiter, waits for its flag and then reads the provider's lists and
 * sums. Replies are set by path before the load that should meet them, and other paths get what
 * the service itself answers. One provider lives through a whole test, so many tests load a good
 * reply first and then check that a refused one leaves that state alone.
 */
#include "../api/api_test_support.h"
#include "data/ashon.h"
#include "provider/after_frame.h"
#include "provider/provider_result.h"
#include "result_sample.h"
#include "service/hive_database.h"
#include "service/print.h"
#include "support/wait.h"

#include <QTest>
#include <gmock/gmock.h>
#include <limits>

using ::testing::HasSubstr;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// Records the outcome of one load. The completion captures this, so a Waiter must stay where it is
// and outlive the load. Each load needs its own, as nothing sets called back to false.
struct Waiter {
    bool called = false;
    ResultLoadOutcome outcome;
    ProviderResult::Completion done()
    {
        return [this](const ResultLoadOutcome &o) {
            outcome = o;
            called = true;
        };
    }
};

// Reduces rows to their names in list order, so that one equality check covers both content and
// order.
QStringList namesOf(const QList<ResultModel> &rows)
{
    QStringList names;
    for (const auto &r : rows)
        names << r.name;
    return names;
}

// The key of the name differs per kind of sheet, so the caller passes it. The counts are merged
// last and would replace a name or file name given under the same key.
json row(const char *nameKey, const char *name, const char *fileName, json counts = json::object())
{
    json r = {{nameKey, name}, {"fileName", fileName}};
    r.update(counts);
    return r;
}

// One district, two upazila and three centre sheets, names out of order.
json smallSeat()
{
    // The centre rows add up to bnp 150 + 100 + 50 = 300, ncp 150 + 10 = 160 and totalNum
    // 4000000000 + 1 + 1 = 4000000002, which no longer fits in 32 bits.
    return {{"districtResult", {row("districtName", "রাজশাহী", "জেলা", {{"bnp", 300}})}},
            {"upazillaResult",
             {row("upazillaName", "পুঠিয়া", "উপজেলা", {{"bnp", 100}}),
              row("upazillaName", "দুর্গাপুর", "উপজেলা", {{"bnp", 200}})}},
            {"centerResult",
             {row("centerName", "০০৩. রসুলপুর উচ্চ বিদ্যালয়", "সেন্টার", {{"centerId", 3}, {"bnp", 150}, {"ncp", 150}, {"totalNum", 4000000000LL}}),
              row("centerName", "০০১. বটতলা দাখিল মাদ্রাসা", "সেন্টার", {{"centerId", 1}, {"bnp", 100}, {"totalNum", 1}}),
              row("centerName", "০০২. কাশিমপুর কলেজ", "সেন্টার", {{"centerId", 2}, {"bnp", 50}, {"ncp", 10}, {"totalNum", 1}})}}};
}

class ProviderResultTest : public ApiTest
{
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        // The returned service is dropped: the call is made for its effect alone, before a test
        // asks the provider to load.
        service();
        // The country list test looks for this token in the request's Authorization header.
        LocalSave::set(QStringLiteral("accessToken"), QStringLiteral("tok-result-5"));
        // Counts from here on, so a test that checks an exact number sets notifications to 0
        // first.
        QObject::connect(&provider, &ProviderBase::changed, [this] { ++notifications; });
    }

    void loadMap(Waiter &w) { provider.loadMapData(&screen, w.done()); }

    // The document travels as its dumped text, which keeps the kind of each number: 12.0 goes out
    // as 12.0 and not as 12, and the failure cases rely on that.
    void reply(const std::string &path, const json &document) { result_sample::setReply(service(), path, document.dump()); }

    // The 50 ms are the pause before a search filters, short enough to pass well within the search
    // test's one-second waits.
    ProviderResult provider{50ms};
    int notifications = 0;
};

} // namespace

// A new provider counts as loading before anything was asked for. Its sums have no value at all,
// which is different from a sum of zero.
TEST_F(ProviderResultTest, StartsLoadingWithNothingHeld)
{
    EXPECT_TRUE(provider.isLoading());
    EXPECT_TRUE(provider.mapResults().isEmpty());
    EXPECT_TRUE(provider.filteredConstituencies().isEmpty());
    EXPECT_TRUE(provider.constituencyCenterResults().isEmpty());
    EXPECT_FALSE(provider.countryResult().has_value());
    EXPECT_FALSE(provider.constituencyResult().has_value());
    EXPECT_EQ(provider.totalCenterCountry(), 0);
    EXPECT_EQ(provider.totalSubmittedCountry(), 0);
    EXPECT_FALSE(provider.expandedConstituencyName().has_value());
    EXPECT_EQ(provider.loadingProgress(), 0);
}

// The expected totals are added up from the seats themselves, so the test does not depend on which
// counts the service sends. The country row's own totalCenter stays 0; the number of centres is
// read through totalCenterCountry().
TEST_F(ProviderResultTest, CountryListSortsIdsAsTextAndSumsTheCountry)
{
    Waiter w;
    // Progress is sampled at each change notification, as a screen would see it.
    std::vector<double> progress;
    QObject::connect(&provider, &ProviderBase::changed, [&] { progress.push_back(provider.loadingProgress()); });
    loadMap(w);
    EXPECT_TRUE(provider.isLoading());
    ASSERT_TRUE(waitFor(w.called));
    ASSERT_TRUE(w.outcome.ok()) << w.outcome.error->toStdString();
    // Runs the work put off until after the frame, so that a late notification has added its
    // sample before the last one is read below.
    AfterFrame::flush();

    const auto &seats = provider.mapResults();
    ASSERT_EQ(seats.size(), 300);
    // Ids are text and compare character by character: of 1 to 300, the order begins 1, 10, 100
    // and ends with 99.
    EXPECT_EQ(seats[0].constituencyId, "1");
    EXPECT_EQ(seats[1].constituencyId, "10");
    EXPECT_EQ(seats[2].constituencyId, "100");
    EXPECT_EQ(seats[299].constituencyId, "99");
    EXPECT_TRUE(std::is_sorted(seats.begin(), seats.end(),
                               [](const auto &a, const auto &b) { return a.constituencyId < b.constituencyId; }));

    ASSERT_TRUE(provider.countryResult().has_value());
    const ResultModel &country = *provider.countryResult();
    EXPECT_EQ(country.name, "Bangladesh");
    EXPECT_FALSE(country.id.has_value());
    EXPECT_EQ(country.totalCenter, 0);
    qint64 bnp = 0, voters = 0, centres = 0;
    for (const auto &s : seats) {
        bnp += s.bnp;
        voters += s.totalNum;
        centres += s.totalCenter;
    }
    EXPECT_EQ(country.bnp, bnp);
    EXPECT_EQ(country.totalNum, voters);
    EXPECT_EQ(provider.totalCenterCountry(), centres);

    // Parties without votes are left out, and each entry must agree with the country row under the
    // same name. Neighbours are compared with >=, so equal votes may stand in either order.
    const auto &ranking = provider.countryPartyVotes();
    ASSERT_GE(ranking.size(), 5);
    for (int i = 0; i < ranking.size(); ++i) {
        EXPECT_GT(ranking[i].votes, 0);
        EXPECT_EQ(country.votesOf(ranking[i].name), ranking[i].votes);
        if (i > 0) {
            EXPECT_GE(ranking[i - 1].votes, ranking[i].votes);
        }
    }
    EXPECT_FALSE(provider.isLoading());
    EXPECT_EQ(progress.back(), 1.0);
    const auto requests = service().requestsTo("/api/result/map");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer tok-result-5");
}

// Three loads on one provider: a good list, an unreadable one and an empty one. The unreadable
// list changes nothing. The empty one succeeds and clears the seats and the number of centres, yet
// the country row and ranking of the first load stay.
TEST_F(ProviderResultTest, EmptyOrBadCountryListKeepsTheCountrySum)
{
    Waiter first;
    loadMap(first);
    ASSERT_TRUE(waitFor(first.called));
    const qint64 bnp = provider.countryResult()->bnp;
    const auto ranking = provider.countryPartyVotes();

    // The nested braces make a list with one object, as nlohmann reads pairs that start with text
    // as keys and values. Its id and name are both numbers, and one row that cannot be read fails
    // the whole list.
    reply("/api/result/map", json::array({{{"constituencyId", 1}, {"constituencyName", 12}}}));
    Waiter bad;
    loadMap(bad);
    ASSERT_TRUE(waitFor(bad.called));
    EXPECT_FALSE(bad.outcome.ok());
    // An unreadable reply is reported through the outcome alone; the user sees no alert.
    EXPECT_FALSE(bad.outcome.alertShown);
    EXPECT_EQ(provider.mapResults().size(), 300);
    EXPECT_FALSE(provider.isLoading());

    reply("/api/result/map", json::array());
    Waiter empty;
    loadMap(empty);
    ASSERT_TRUE(waitFor(empty.called));
    EXPECT_TRUE(empty.outcome.ok());
    EXPECT_TRUE(provider.mapResults().isEmpty());
    EXPECT_EQ(provider.countryResult()->bnp, bnp);
    EXPECT_EQ(provider.countryPartyVotes(), ranking);
    EXPECT_EQ(provider.totalCenterCountry(), 0);
    EXPECT_TRUE(feedback.alerts.empty());
}

// The six rows of smallSeat() land in three lists: all 6, the 5 upazila and centre rows, and the 3
// centre rows. Each list is sorted by name.
TEST_F(ProviderResultTest, SeatSheetsAreCombinedSortedAndSummedOverCentres)
{
    reply("/api/result/constituency/054", smallSeat());
    Waiter w;
    provider.loadAllResultDataOfConstituency(&screen, QStringLiteral("054"), w.done());
    // Read before the event loop runs again, so no part of the reply can have counted yet.
    EXPECT_EQ(provider.loadingProgress(), 0);
    ASSERT_TRUE(waitFor(w.called));
    ASSERT_TRUE(w.outcome.ok()) << w.outcome.error->toStdString();

    EXPECT_EQ(provider.constituencyAllResults().size(), 6);
    EXPECT_EQ(provider.constituencyUpazilaAndCenterResults().size(), 5);
    // The service sends these centres as 3, 1, 2, so this order can only come from the provider's
    // sort.
    EXPECT_EQ(namesOf(provider.constituencyCenterResults()),
              (QStringList{QString::fromUtf8("০০১. বটতলা দাখিল মাদ্রাসা"), QString::fromUtf8("০০২. কাশিমপুর কলেজ"),
                           QString::fromUtf8("০০৩. রসুলপুর উচ্চ বিদ্যালয়")}));
    for (const auto *list : {&provider.constituencyAllResults(), &provider.constituencyUpazilaAndCenterResults()}) {
        const QStringList names = namesOf(*list);
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    }

    // Only the centre sheets are added; the map was never loaded, so the seat is unnamed.
    ASSERT_TRUE(provider.constituencyResult().has_value());
    const ResultModel &sum = *provider.constituencyResult();
    EXPECT_EQ(sum.name, "Constituency");
    // The district row and the two upazila rows also come to 300 each, so adding all the sheets
    // would give 900 here.
    EXPECT_EQ(sum.bnp, 300);
    EXPECT_EQ(sum.ncp, 160);
    EXPECT_EQ(sum.totalNum, 4000000002LL);
    // The number of centres would come from the seat's row in the map, and there is none, so it
    // has no value rather than 0.
    EXPECT_FALSE(sum.totalCenter.has_value());
    EXPECT_EQ(provider.constituencyPartyVotes(), (QList<PartyVoteEntry>{{"BNP", 300}, {"NCP", 160}}));
    EXPECT_EQ(provider.loadingProgress(), 1);
    EXPECT_FALSE(provider.loadingCenters());
    EXPECT_FALSE(provider.isLoading());
}

// A seat's result joins two replies: the votes come from its own sheets, the name and centre
// totals from the map row with the same id. The ids are compared as text, so 054 does not find the
// row of 54.
TEST_F(ProviderResultTest, SeatTakesItsNameAndTotalsFromTheMapOnlyUnderTheSameId)
{
    Waiter map;
    loadMap(map);
    ASSERT_TRUE(waitFor(map.called));
    // Refers into the list the provider holds, so it is good only as long as the map is not loaded
    // again; the seat loads below leave that list alone. The search result is used directly, so
    // seat 54 must be in the map.
    const auto &seat54 = *std::find_if(provider.mapResults().begin(), provider.mapResults().end(),
                                       [](const auto &s) { return s.constituencyId == "54"; });

    Waiter plain;
    provider.loadAllResultDataOfConstituency(&screen, QStringLiteral("54"), plain.done());
    ASSERT_TRUE(waitFor(plain.called));
    ASSERT_TRUE(provider.constituencyResult().has_value());
    EXPECT_EQ(provider.constituencyResult()->name, seat54.constituencyName);
    EXPECT_EQ(provider.constituencyResult()->totalCenter, seat54.totalCenter);
    EXPECT_EQ(provider.constituencyResult()->castingNum, seat54.castingNum); // the sheets agree with the map
    EXPECT_EQ(provider.constituencyResult()->bnp, seat54.bnp);

    // The service answers 054 with the same sheets, so the votes stay equal. Without a map row the
    // name falls back to Constituency and totalSubmitted has no value.
    Waiter padded;
    provider.loadAllResultDataOfConstituency(&screen, QStringLiteral("054"), padded.done());
    ASSERT_TRUE(waitFor(padded.called));
    EXPECT_EQ(provider.constituencyResult()->name, "Constituency");
    EXPECT_FALSE(provider.constituencyResult()->totalSubmitted.has_value());
    EXPECT_EQ(provider.constituencyResult()->bnp, seat54.bnp);
}

// Two seat loads overlap and the reply to the older one comes last. The later call owns the state:
// the older reply must not write to it, but its completion still runs and says that it was
// superseded.
TEST_F(ProviderResultTest, ALaterSeatWinsOverAnEarlierSlowerOne)
{
    Waiter map;
    loadMap(map);
    ASSERT_TRUE(waitFor(map.called));

    // Seat 12's reply waits at the gate until seat 200's has been taken.
    service().setFailure("/api/result/constituency/12", TestService::Failure::HeldHeaders);
    Waiter a, b;
    provider.toggleConstituencyExpansion(QStringLiteral("12"));
    // The caller raises this flag and the load lowers it. Seat 200's reply clears it even though
    // seat 12 is still out.
    provider.setLoadingCenters(true);
    provider.loadAllResultDataOfConstituency(&screen, QStringLiteral("12"), a.done());
    provider.toggleConstituencyExpansion(QStringLiteral("200"));
    provider.loadAllResultDataOfConstituency(&screen, QStringLiteral("200"), b.done());

    ASSERT_TRUE(waitFor(b.called));
    EXPECT_FALSE(a.called);
    // Copies, not references, because they are compared with the provider's state after seat 12
    // has been let through.
    const ResultModel seatB = *provider.constituencyResult();
    const QStringList centresB = namesOf(provider.constituencyCenterResults());
    EXPECT_EQ(seatB.name, *provider.expandedConstituencyName());
    EXPECT_FALSE(provider.loadingCenters());
    EXPECT_TRUE(provider.isLoading()); // seat 12 is still on its way

    // The gate is opened once the request for seat 12 is known to be held there, so the order of
    // the replies is fixed by the test and not by timing.
    ASSERT_TRUE(waitUntil([&] { return service().waitingAtGate() == 1; }));
    service().passGate();
    ASSERT_TRUE(waitFor(a.called));
    // A superseded outcome is not ok and yet holds no error. Code that handles a failed load has
    // to look at superseded before it reads error.
    EXPECT_FALSE(a.outcome.error);
    EXPECT_TRUE(a.outcome.superseded);
    EXPECT_FALSE(a.outcome.ok()) << "a superseded reply wrote nothing";
    EXPECT_FALSE(b.outcome.superseded);
    EXPECT_EQ(provider.constituencyResult()->name, seatB.name);
    EXPECT_EQ(provider.constituencyResult()->castingNum, seatB.castingNum);
    EXPECT_EQ(namesOf(provider.constituencyCenterResults()), centresB);
    // Both loads count here: the provider went on loading after seat 200 was done and stops now
    // that the superseded load has ended too.
    EXPECT_FALSE(provider.isLoading());
}

// A seat with a result is loaded first, so the missing value at the end shows that the old sum was
// cleared and not merely never set.
TEST_F(ProviderResultTest, SeatWithoutCentreRowsHasNoResult)
{
    Waiter first;
    provider.loadAllResultDataOfConstituency(&screen, QStringLiteral("54"), first.done());
    ASSERT_TRUE(waitFor(first.called));
    ASSERT_TRUE(provider.constituencyResult().has_value());

    // Without its 3 centre rows the seat still has 1 district and 2 upazila rows, which gives the
    // 3 rows checked below. No sum is made from them, and the empty list counts as a good reply.
    json noCentres = smallSeat();
    noCentres["centerResult"] = json::array();
    reply("/api/result/constituency/55", noCentres);
    Waiter second;
    provider.loadAllResultDataOfConstituency(&screen, QStringLiteral("55"), second.done());
    ASSERT_TRUE(waitFor(second.called));
    EXPECT_TRUE(second.outcome.ok());
    EXPECT_FALSE(provider.constituencyResult().has_value());
    EXPECT_TRUE(provider.constituencyPartyVotes().isEmpty());
    EXPECT_TRUE(provider.constituencyCenterResults().isEmpty());
    EXPECT_EQ(provider.constituencyAllResults().size(), 3);
}

// Whatever makes a seat load fail, the provider must stop loading, lower the centre flag and keep
// the earlier seat. An unreadable reply does so silently, while an HTTP error also shows an alert.
TEST_F(ProviderResultTest, FailedSeatLoadsEndLoadingAndKeepThePreviousSeat)
{
    Waiter first;
    provider.loadAllResultDataOfConstituency(&screen, QStringLiteral("54"), first.done());
    ASSERT_TRUE(waitFor(first.called));
    const QStringList before = namesOf(provider.constituencyAllResults());
    const qint64 castBefore = provider.constituencyResult()->castingNum;

    json badRow = smallSeat();
    // A real number where a whole one is expected: 12.0 is refused although its value is whole.
    badRow["centerResult"][1]["totalNum"] = 12.0;
    json noList = smallSeat();
    noList.erase("upazillaResult");
    json notAList = smallSeat();
    notAList["districtResult"] = json::object();
    reply("/api/result/constituency/101", badRow);
    reply("/api/result/constituency/102", noList);
    reply("/api/result/constituency/103", notAList);

    // error is a piece of the expected message, the field or status at fault, so a case cannot
    // pass by failing for another reason.
    struct Case {
        const char *id;
        bool alert;
        const char *error;
    };
    // No reply is set for 301 and the seats end at 300, so the service answers it with 404.
    const Case cases[] = {{"101", false, "totalNum"},
                          {"102", false, "upazillaResult"},
                          {"103", false, "districtResult"},
                          {"301", true, "404"}};
    for (const auto &c : cases) {
        // Alerts pile up across loads, so each case starts from none. The check after the loop
        // reads the alert left by the last case, so 301 has to stay at the end.
        feedback.alerts.clear();
        provider.setLoadingCenters(true);
        Waiter w;
        provider.loadAllResultDataOfConstituency(&screen, QString::fromLatin1(c.id), w.done());
        ASSERT_TRUE(waitFor(w.called)) << c.id;
        // The test must stop here if the load went well, because the next line reads an error that
        // a good outcome does not hold.
        ASSERT_FALSE(w.outcome.ok()) << c.id;
        EXPECT_THAT(w.outcome.error->toStdString(), HasSubstr(c.error)) << c.id;
        EXPECT_EQ(w.outcome.alertShown, c.alert) << c.id;
        EXPECT_EQ(feedback.alerts.size(), c.alert ? 1u : 0u) << c.id;
        EXPECT_FALSE(provider.isLoading()) << c.id;
        EXPECT_FALSE(provider.loadingCenters()) << c.id;
        EXPECT_EQ(namesOf(provider.constituencyAllResults()), before) << c.id;
        EXPECT_EQ(provider.constituencyResult()->castingNum, castBefore) << c.id;
    }
    // Compared in one normal form: the download's text spells YYA as YA + NUKTA.
    EXPECT_EQ(feedback.alerts.back().text.normalized(QString::NormalizationForm_C),
              QString::fromUtf8("কোন ডাটা পাওয়া যায়নি").normalized(QString::NormalizationForm_C));
}

// The id is encoded into the path and the service records it decoded. A question mark or a space
// must therefore come back inside path, with query left empty.
TEST_F(ProviderResultTest, SeatIdIsOnePathSegment)
{
    struct Case {
        const char *id;
        const char *path;
    };
    // Without encoding, "054?x=1" would ask for seat 54 with a query.
    const Case cases[] = {{"054", "/api/result/constituency/054"},
                          {"054?x=1", "/api/result/constituency/054?x=1"},
                          {"05 4", "/api/result/constituency/05 4"},
                          {"ঢাকা", "/api/result/constituency/ঢাকা"}};
    for (const auto &c : cases) {
        // Drops the request of the case before, so the single one found below belongs to this id.
        service().clearRequests();
        Waiter w;
        provider.loadAllResultDataOfConstituency(&screen, QString::fromUtf8(c.id), w.done());
        ASSERT_TRUE(waitFor(w.called)) << c.id;
        const auto requests = service().requests();
        ASSERT_EQ(requests.size(), 1u) << c.id;
        EXPECT_EQ(requests[0].path, c.path);
        EXPECT_EQ(requests[0].query, "");
        // The other ids belong to no seat, so their loads fail; what counts for them is the
        // request that was sent.
        EXPECT_EQ(w.outcome.ok(), std::string(c.id) == "054") << c.id;
    }
}

// This load takes the id as a number and fills three lists from one reply. They change together or
// not at all, so one bad centre row must also keep the old district and upazila lists.
TEST_F(ProviderResultTest, OwnSeatListsAreReplacedTogether)
{
    Waiter w;
    provider.loadMyConstituencyData(&screen, 54, w.done());
    ASSERT_TRUE(waitFor(w.called));
    ASSERT_TRUE(w.outcome.ok());
    EXPECT_EQ(service().requestsTo("/api/result/constituency/54").size(), 1u);
    EXPECT_EQ(provider.myDistrictResults().size(), 1);
    EXPECT_GE(provider.myUpazilaResults().size(), 1);
    const QStringList centres = namesOf(provider.myCenterResults());
    EXPECT_GE(centres.size(), 90);
    EXPECT_TRUE(std::is_sorted(centres.begin(), centres.end()));
    const QStringList upazilas = namesOf(provider.myUpazilaResults());

    json badCentre = smallSeat();
    // Text where a number belongs, in the last centre row: everything before it reads well, which
    // is what makes a half-done replacement visible.
    badCentre["centerResult"][2]["bnp"] = "150";
    reply("/api/result/constituency/7", badCentre);
    Waiter bad;
    provider.loadMyConstituencyData(&screen, 7, bad.done());
    ASSERT_TRUE(waitFor(bad.called));
    EXPECT_FALSE(bad.outcome.ok());
    // Both seats have one district row, so it is the upazila and centre names below that tell
    // which seat is held.
    EXPECT_EQ(provider.myDistrictResults().size(), 1);
    EXPECT_EQ(namesOf(provider.myUpazilaResults()), upazilas); // not the new seat's upazilas
    EXPECT_EQ(namesOf(provider.myCenterResults()), centres);
    EXPECT_FALSE(provider.isLoading());
}

// Deleting the screen stops its completion, not the load: the provider outlives the screen and
// still takes the reply into its state.
TEST_F(ProviderResultTest, CompletionWaitsForTheAskingScreenButTheStateDoesNot)
{
    auto *leaving = new QObject;
    bool called = false;
    // The completion cannot mark the end here, so the replies themselves are counted. The counter
    // exists before the load so that it cannot miss one.
    ReplyCounter replies;
    provider.loadAllResultDataOfConstituency(leaving, QStringLiteral("54"), [&](const ResultLoadOutcome &) { called = true; });
    delete leaving;
    ASSERT_TRUE(replies.waitForReplies(1));
    EXPECT_FALSE(called);
    EXPECT_FALSE(provider.isLoading());
    EXPECT_FALSE(provider.constituencyCenterResults().isEmpty());
}

// The state goes (a screen's set of state objects is replaced) while its downloads still
// run: the parts of the replies that arrive afterwards report progress to nobody.
TEST_F(ProviderResultTest, AStateGoneDuringItsDownloadsHearsNothingOfThem)
{
    // Made on the heap so that its life can end between the requests and their replies.
    auto *gone = new ProviderResult(50ms);
    ReplyCounter replies;
    // There is no screen whose deletion could hold the completions back, so the end of the
    // provider alone has to do it.
    gone->loadMapData(nullptr, [](const ResultLoadOutcome &) { ADD_FAILURE() << "a completion after the state went"; });
    gone->loadAllResultDataOfConstituency(nullptr, QStringLiteral("54"),
                                          [](const ResultLoadOutcome &) { ADD_FAILURE() << "a completion after the state went"; });
    delete gone;
    // Both replies are let in and the work after the frame is run, so a late call into the deleted
    // provider would happen within this test.
    ASSERT_TRUE(replies.waitForReplies(2));
    AfterFrame::flush();
}

// The seat table needs no request and is complete when the call returns. The box must be open
// beforehand for the table to be stored in it.
TEST_F(ProviderResultTest, SeatTableListsAllSeatsAndGoesToTheBox)
{
    HiveDatabase::initialize();
    provider.loadAllConstituency();
    EXPECT_FALSE(provider.isLoading());
    ASSERT_EQ(provider.allConstituencies().size(), 300);
    // These ids are padded to three digits, unlike those of the map, so their order as text is
    // also their order as numbers.
    EXPECT_EQ(provider.allConstituencies().front().constituencyId, "001");
    EXPECT_EQ(provider.allConstituencies().back().constituencyId, "300");
    EXPECT_EQ(provider.filteredConstituencies().size(), 300);
    // The filtered list is a list of its own, so narrowing it cannot shorten the full table.
    EXPECT_NE(&provider.filteredConstituencies(), &provider.allConstituencies());
    const json stored = HiveDatabase::get(QStringLiteral("allConstituencies"));
    ASSERT_EQ(stored.size(), 300u);
    // Indexes count from 0, so 53 is the 54th seat.
    EXPECT_EQ(stored[53]["constituencyName"], "Rajshahi-3");
}

// Storing the table can fail without harm to the load: the list is still filled, loading ends and
// the error is printed once.
TEST_F(ProviderResultTest, SeatTableLoadsEvenWithoutTheBox)
{
    QStringList lines;
    // The sink writes to a local list, so it is taken off again right after the call, before that
    // list goes out of scope.
    Print::setSink([&](Print::Channel, const QString &text) { lines << text; });
    provider.loadAllConstituency(); // the box was never opened
    Print::setSink({});
    EXPECT_EQ(provider.allConstituencies().size(), 300);
    EXPECT_FALSE(provider.isLoading());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("Error loading constituency list: "));
}

// Calls that follow each other closely lead to one filter run, made with the last text after the
// pause.
TEST_F(ProviderResultTest, SearchFiltersOnceAfterTheLastCall)
{
    provider.loadAllConstituency();
    // Runs the load's put-off work before the counter is zeroed, so that it is not counted among
    // the searches.
    AfterFrame::flush();
    notifications = 0;
    provider.searchConstituency(QStringLiteral("d"));
    provider.searchConstituency(QStringLiteral("dh"));
    provider.searchConstituency(QStringLiteral("DHAKA"));
    // Each call notifies at once, before anything is filtered: 3 now, and the filter run makes it
    // 4.
    EXPECT_EQ(notifications, 3);
    EXPECT_TRUE(provider.hasPendingSearch());
    EXPECT_EQ(provider.filteredConstituencies().size(), 300);

    // Attached after the three calls, so the first signal it sees is that of the filter run.
    QSignalSpy changed(&provider, &ProviderBase::changed);
    ASSERT_TRUE(changed.wait(1000));
    EXPECT_EQ(notifications, 4);
    // The text is in capitals and the table's names are not (Rajshahi-3 above), so letter case
    // makes no difference.
    EXPECT_EQ(provider.filteredConstituencies().size(), 20);
    EXPECT_FALSE(provider.hasPendingSearch());
    EXPECT_FALSE(changed.wait(150)); // no other filter follows

    provider.searchConstituency(QString());
    ASSERT_TRUE(changed.wait(1000));
    EXPECT_EQ(provider.filteredConstituencies().size(), 300);
}

TEST_F(ProviderResultTest, DisposingCancelsAPendingSearch)
{
    auto doomed = std::make_unique<ProviderResult>(30ms);
    doomed->loadAllConstituency();
    int changes = 0;
    QObject::connect(doomed.get(), &ProviderBase::changed, [&] { ++changes; });
    doomed->searchConstituency(QStringLiteral("dhaka"));
    // This one change is the notification of the search call itself, sent before the filter is
    // due.
    EXPECT_EQ(changes, 1);
    doomed.reset();
    // 100 ms is well past the 30 ms pause, so a timer that outlived the provider would have fired
    // by then.
    QTest::qWait(100);
    EXPECT_EQ(changes, 1);
}

// Expanding a seat keeps the seat sum and looks its name up in the map, so the map is loaded
// first. Passing nullopt closes it and clears the sum and its party votes.
TEST_F(ProviderResultTest, ExpansionKeepsOrClearsTheSeatSum)
{
    Waiter map, seat;
    loadMap(map);
    ASSERT_TRUE(waitFor(map.called));
    provider.loadAllResultDataOfConstituency(&screen, QStringLiteral("173"), seat.done());
    ASSERT_TRUE(waitFor(seat.called));

    notifications = 0;
    provider.toggleConstituencyExpansion(QStringLiteral("173"));
    EXPECT_EQ(notifications, 1);
    EXPECT_TRUE(provider.constituencyResult().has_value());
    EXPECT_EQ(provider.expandedConstituencyName(), QString::fromUtf8("ঢাকা-১"));
    // The map has no seat 999, so the id itself stands in for the name.
    provider.toggleConstituencyExpansion(QStringLiteral("999"));
    EXPECT_EQ(provider.expandedConstituencyName(), QStringLiteral("999"));

    provider.toggleConstituencyExpansion(std::nullopt);
    EXPECT_FALSE(provider.constituencyResult().has_value());
    EXPECT_TRUE(provider.constituencyPartyVotes().isEmpty());
    EXPECT_FALSE(provider.expandedConstituencyName().has_value());
    EXPECT_FALSE(provider.constituencyCenterResults().isEmpty()); // the seat lists stay

    provider.setLoadingCenters(true);
    EXPECT_TRUE(provider.loadingCenters());
    // Three expansion calls and one setLoadingCenters(), each notifying once.
    EXPECT_EQ(notifications, 4);
}

// Sums are held in 64 bits, so counts that could overflow them fail the load, and the sums shown
// before stay.
TEST_F(ProviderResultTest, RepliesWhoseCountsCannotBeSummedAreRefusedAsUnreadable)
{
    Waiter first;
    loadMap(first);
    ASSERT_TRUE(waitFor(first.called));
    const qint64 bnp = provider.countryResult()->bnp;
    Waiter seat;
    provider.loadAllResultDataOfConstituency(&screen, QStringLiteral("54"), seat.done());
    ASSERT_TRUE(waitFor(seat.called));
    const qint64 castBefore = provider.constituencyResult()->castingNum;

    // What the fuzzer found: the lowest 64-bit count beside another negative one.
    reply("/api/result/map", json::parse(R"([{"abp":-9223372036854775808},{"jp":-9}])"));
    Waiter map;
    loadMap(map);
    ASSERT_TRUE(waitFor(map.called));
    ASSERT_FALSE(map.outcome.ok());
    EXPECT_EQ(provider.mapResults().size(), 300);
    EXPECT_EQ(provider.countryResult()->bnp, bnp);

    // The first centre row holds the largest 64-bit value and the second holds 1, so their sum
    // would lie one beyond the range.
    json overflowing = smallSeat();
    overflowing["centerResult"][0]["castingNum"] = std::numeric_limits<qint64>::max();
    overflowing["centerResult"][1]["castingNum"] = 1;
    reply("/api/result/constituency/54", overflowing);
    json oneRowBeyond = smallSeat();
    // Upazila rows are not part of the seat sum, yet one count out of range there refuses the
    // whole reply.
    oneRowBeyond["upazillaResult"][0]["jp"] = std::numeric_limits<qint64>::min();
    reply("/api/result/constituency/55", oneRowBeyond);
    for (const char *id : {"54", "55"}) {
        SCOPED_TRACE(id);
        Waiter w;
        provider.loadAllResultDataOfConstituency(&screen, QString::fromLatin1(id), w.done());
        ASSERT_TRUE(waitFor(w.called));
        ASSERT_FALSE(w.outcome.ok());
        EXPECT_FALSE(w.outcome.alertShown);
        EXPECT_EQ(provider.constituencyResult()->castingNum, castBefore);
        // The same reply is asked for again through the load for the user's own seat, which must
        // refuse it too.
        Waiter mine;
        provider.loadMyConstituencyData(&screen, QString::fromLatin1(id).toLongLong(), mine.done());
        ASSERT_TRUE(waitFor(mine.called));
        EXPECT_FALSE(mine.outcome.ok());
    }
}

// A count of 2^63 or more (or as far below zero) does not fit in 64 bits. Read as 0 it
// would hand the seat to the runner-up; it is refused as unreadable instead, like any
// count beyond 10^15, and what is shown stays.
TEST_F(ProviderResultTest, CountsBeyond64BitsAreRefusedNotReadAsZero)
{
    Waiter first;
    loadMap(first);
    ASSERT_TRUE(waitFor(first.called));
    const qint64 bnp = provider.countryResult()->bnp;
    const QList<PartyVoteEntry> ranking = provider.countryPartyVotes();

    const struct {
        const char *what;
        // A json value keeps the kind of its number: the ull literals go out as integers, the
        // others as reals or text, so each way of reading a count is met.
        json count;
    } cases[] = {
        {"2^63, an integer", 9223372036854775808ull},
        {"2^64 - 1, an integer", 18446744073709551615ull},
        {"2^63, a real", 9223372036854775808.0},
        {"10^19, a real", 1e19},
        {"10^300, a real", 1e300},
        {"-10^19, a real", -1e19},
        {"twenty digits as text", "99,999,999,999,999,999,999"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // With bnp read as 0, tkv would lead this seat with 5 votes and the load would pass; the
        // expected refusal rules that out.
        reply("/api/result/map", json::array({{{"constituencyId", "1"}, {"constituencyName", "পঞ্চগড়-১"},
                                               {"bnp", c.count}, {"tkv", 5}, {"castingNum", 5}}}));
        Waiter map;
        loadMap(map);
        ASSERT_TRUE(waitFor(map.called));
        EXPECT_FALSE(map.outcome.ok());
        EXPECT_EQ(provider.mapResults().size(), 300);
        EXPECT_EQ(provider.countryResult()->bnp, bnp);
        EXPECT_EQ(provider.countryPartyVotes(), ranking);
    }
}
