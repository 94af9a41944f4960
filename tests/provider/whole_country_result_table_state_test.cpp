/*
 * Checks the whole-country result table from its pure helpers up to row taps answered by a test
 * service. The first tests call the ranking, cell text and search functions directly. The later
 * ones share a fixture that registers the result and map providers: a tap sets the expanded seat,
 * frames it on the map and starts a load, and the figures panel is then read from the provider's
 * state. Loads finish only while the event loop runs, so a test checks the state right after a
 * tap, then waits for loading to end and checks again.
 */
#include "../api/api_test_support.h"
#include "support/wait.h"
#include "api/service_watch.h"
#include "provider/app_root.h"
#include "provider/provider_result.h"
#include "provider/provider_whole_country_map.h"
#include "provider/whole_country_result_table_state.h"
#include "provider/whole_country_search.h"
#include "support/manual_delay.h"
#include "support/service_return.h"

#include <gtest/gtest.h>

namespace {

// Builds either record type from party initials, so one table of cases can drive both ranking
// functions. Initials must be known to resultPartyCountPosition, because its answer is used as an
// index without a check. Parties not listed keep a count of zero.
template <typename Record>
Record withCounts(std::initializer_list<std::pair<const char *, qint64>> counts)
{
    Record r{};
    for (const auto &[initial, count] : counts) {
        // The same position indexes both member tables, so the two must list the parties in the
        // same order.
        const int position = resultPartyCountPosition(QString::fromLatin1(initial));
        if constexpr (std::is_same_v<Record, ConstituencyResultModel>)
            r.*constituencyResultModelCountMembers[std::size_t(position)] = count;
        else
            r.*resultModelCountMembers[std::size_t(position)] = count;
    }
    return r;
}

QStringList names(const QList<PartyVote> &list)
{
    QStringList out;
    for (const PartyVote &p : list)
        out << p.name;
    return out;
}

} // namespace

TEST(WholeCountryRanking, ThirteenPartiesMostVotesFirstStable)
{
    struct Case {
        const char *name;
        std::initializer_list<std::pair<const char *, qint64>> counts;
        QStringList expected;
    };
    // The counts land in named fields, so the order in which a case lists them is lost and a tie
    // can be settled only by the ranking's own order. In the last case NCP leads with 900 and
    // three parties tie at 700 for the two places left: BNP and GOP take them and BDP drops out.
    const Case cases[] = {
        {"tie keeps the fixed order", {{"TKV", 500}, {"BNP", 500}, {"NCP", 200}}, {"TKV", "BNP", "NCP"}},
        {"most first", {{"TKV", 500}, {"BNP", 500}, {"NCP", 700}}, {"NCP", "TKV", "BNP"}},
        {"all zero", {}, {}},
        {"negative never ranks", {{"TKV", -5}, {"BNP", 3}}, {"BNP"}},
        {"outside the 13 ignored", {{"BJP", 99999}, {"KM", 1}}, {"KM"}},
        {"cut at three, earlier of a tie kept", {{"NCP", 900}, {"BNP", 700}, {"GOP", 700}, {"BDP", 700}}, {"NCP", "BNP", "GOP"}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(names(WholeCountryTable::getTopThreeParties(withCounts<ConstituencyResultModel>(c.counts))), c.expected) << c.name;
        EXPECT_EQ(names(WholeCountryTable::getTopThreePartiesFromResult(withCounts<ResultModel>(c.counts))), c.expected) << c.name;
    }
    // The cases above compare names only; this one also checks the vote count carried with the
    // name. Two parties with votes give two entries, with no padding to three.
    const auto top = WholeCountryTable::getTopThreeParties(withCounts<ConstituencyResultModel>({{"NCP", 900}, {"BNP", 700}}));
    ASSERT_EQ(top.size(), 2);
    EXPECT_EQ(top[0], (PartyVote{QStringLiteral("NCP"), 900}));
}

TEST(WholeCountrySeatCell, SubmittedShareAndTooltip)
{
    struct Case {
        qint64 submitted, centres;
        double fraction;
        const char *tooltipEnd;
    };
    // The fraction is submitted over centres, held to at most 1: 45/120 gives 0.375, while 130/120
    // gives 1.0. With zero centres there is no division: nothing submitted gives 0, and anything
    // submitted gives 1. The tooltip keeps the real numbers, so 130 of 120 still reads as such.
    const Case cases[] = {
        {45, 120, 0.375, "৪৫/১২০"},
        {0, 0, 0.0, "০/০"},
        {3, 0, 1.0, "৩/০"},
        {130, 120, 1.0, "১৩০/১২০"},
        {1234, 2000, 0.617, "১,২৩৪/২,০০০"},
    };
    for (const Case &c : cases) {
        ConstituencyResultModel seat{.constituencyId = QStringLiteral("1")};
        seat.totalSubmitted = c.submitted;
        seat.totalCenter = c.centres;
        EXPECT_DOUBLE_EQ(WholeCountryTable::submittedFraction(seat), c.fraction) << c.submitted;
        const QString tip = WholeCountryTable::submittedTooltip(seat);
        EXPECT_TRUE(tip.startsWith(QStringLiteral("ভোট ফলাফল সাবমিট হয়েছে: "))) << tip.toStdString();
        EXPECT_TRUE(tip.endsWith(QString::fromUtf8(c.tooltipEnd))) << tip.toStdString();
    }
    // Grouping takes the last three digits, then pairs: 1234567 becomes 12,34,567, written in
    // Bengali digits.
    EXPECT_EQ(WholeCountryTable::voteText(123456), QStringLiteral("১,২৩,৪৫৬"));
    EXPECT_EQ(WholeCountryTable::voteText(1234567), QStringLiteral("১২,৩৪,৫৬৭"));
    EXPECT_EQ(WholeCountryTable::voteText(7), QStringLiteral("৭"));
}

// ------------------------------------------------------------------ search

TEST(WholeCountrySearchTest, QueryAndFilter)
{
    // U+FEFF is not white space to Qt, so a plain trim would stop at it. Marks and blanks may
    // alternate at either end, and both have to go before the text is lowercased.
    EXPECT_EQ(WholeCountrySearch::normalisedQuery(QStringLiteral(" \uFEFF DhaKa\t\uFEFF")), QStringLiteral("dhaka"));
    EXPECT_EQ(WholeCountrySearch::normalisedQuery(QStringLiteral("\uFEFF  ")), QString());

    QList<ConstituencyResultModel> seats;
    for (int i = 1; i <= 300; ++i)
        seats.append({.constituencyId = QString::number(i), .constituencyName = i == 12 ? QStringLiteral("ঢাকা-১") : QStringLiteral("Seat")});
    // Equal data pointers show that an empty query hands back the shared list and not a filtered
    // copy.
    EXPECT_EQ(WholeCountrySearch::filterResults(QString(), seats).constData(), seats.constData()) << "the same list";
    const auto sevens = WholeCountrySearch::filterResults(QStringLiteral("7"), seats);
    QStringList ids;
    for (const auto &s : sevens)
        ids << s.constituencyId;
    // The query matches anywhere in the id and the seats keep their input order, so 7 comes first,
    // then 17, 27 and 37.
    EXPECT_EQ(ids.mid(0, 4), (QStringList{"7", "17", "27", "37"}));
    EXPECT_TRUE(ids.contains("70") && ids.contains("107") && ids.contains("277"));
    // Seat 12 is the one seat with this name, and its id does not contain the query, so the match
    // has to come from the name.
    EXPECT_EQ(WholeCountrySearch::filterResults(QStringLiteral("ঢাকা"), seats).size(), 1);
}

namespace {

class WholeCountryServiceTest : public ApiTest
{
protected:
    // The providers are registered afresh for each test, so no expanded seat or selection carries
    // over. The view is bound and given a size because the tests dereference the map's camera.
    void SetUp() override
    {
        ApiTest::SetUp();
        service();
        LocalSave::set(QStringLiteral("accessToken"), QStringLiteral("tok-table-1"));
        AppRoot::reset();
        AppRoot::registerProvider<ProviderResult>();
        AppRoot::registerProvider<ProviderWholeCountryMap>();
        map().initiate({});
        map().mapController.bindView(&view, {});
        map().mapController.viewLaidOut(&view, {800, 600});
    }
    // Runs in the reverse order of SetUp: the providers go before the base fixture is torn down.
    void TearDown() override
    {
        AppRoot::reset();
        ApiTest::TearDown();
    }
    ProviderWholeCountryMap &map() { return AppRoot::read<ProviderWholeCountryMap>(); }
    ProviderResult &result() { return AppRoot::read<ProviderResult>(); }
    size_t seatRequests(const std::string &id) { return service().requestsTo("/api/result/constituency/" + id).size(); }
    // Only its address matters: it identifies the view in both calls to the map controller. The
    // value is not read.
    int view = 0;
};

} // namespace

TEST_F(WholeCountryServiceTest, RowTapExpandsFramesAndLoadsOnceAndASecondTapCollapses)
{
    WholeCountryTable::onRowTap(QStringLiteral("12"), &screen);
    EXPECT_EQ(result().expandedConstituencyId(), QStringLiteral("12"));
    // The flag is set before onRowTap returns; the reply can be handled only once waitUntil runs
    // the event loop.
    EXPECT_TRUE(result().loadingCenters());
    ASSERT_TRUE(map().selectedFeature);
    EXPECT_EQ(map().selectedFeature->id(), "12");
    EXPECT_EQ(map().mapController.camera()->rotation, 0);
    EXPECT_GT(map().mapController.camera()->zoom, 7);
    ASSERT_TRUE(waitUntil([&] { return !result().loadingCenters(); }));
    EXPECT_EQ(seatRequests("12"), 1u);

    // Emptying the request log lets the last check prove that the collapsing tap asks the service
    // for nothing.
    service().clearRequests();
    WholeCountryTable::onRowTap(QStringLiteral("12"), &screen);
    EXPECT_FALSE(result().expandedConstituencyId());
    EXPECT_FALSE(map().selectedFeature);
    // Collapsing also brings the camera back to the country view, at zoom 7, where the first tap
    // had gone closer.
    EXPECT_EQ(map().mapController.camera()->center, (LatLng{23.7, 90.4}));
    EXPECT_EQ(map().mapController.camera()->zoom, 7);
    EXPECT_TRUE(service().requests().empty());
}

TEST_F(WholeCountryServiceTest, ARowWhoseIdNoBoundaryHasSelectsNoneAndLeavesTheCamera)
{
    // Taken by value, so that it can be compared with the camera after the tap.
    const MapCamera before = *map().mapController.camera();
    // Ids are matched as text: "012" is not "12", so no boundary is found. The row still expands
    // and its load still goes out under the id as given.
    WholeCountryTable::onRowTap(QStringLiteral("012"), &screen);
    EXPECT_FALSE(map().selectedFeature) << "not the first boundary of the list";
    EXPECT_EQ(*map().mapController.camera(), before);
    EXPECT_EQ(result().expandedConstituencyId(), QStringLiteral("012"));
    ASSERT_TRUE(waitUntil([&] { return !result().loadingCenters(); }));
    EXPECT_EQ(seatRequests("012"), 1u);
}

TEST_F(WholeCountryServiceTest, ATapBeforeTheBoundariesSelectsNoneButLoads)
{
    // Empties the list that a tap searches for its boundary; the load must not depend on finding
    // one.
    map().features.clear();
    WholeCountryTable::onRowTap(QStringLiteral("12"), &screen);
    EXPECT_FALSE(map().selectedFeature);
    ASSERT_TRUE(waitUntil([&] { return !result().loadingCenters(); }));
    EXPECT_EQ(seatRequests("12"), 1u);
}

TEST_F(WholeCountryServiceTest, AFailedLoadAfterTheTableWentLeavesNoSpinner)
{
    service().setFailure("/api/result/constituency/12", TestService::Failure::ServerError);
    {
        // Destroyed at the end of this block, while the load is still pending. The loading flag
        // therefore has to be cleared without help from the object that started the load.
        QObject table; // the table, closed before the reply comes
        WholeCountryTable::onRowTap(QStringLiteral("12"), &table);
    }
    ASSERT_TRUE(waitUntil([&] { return !result().loadingCenters(); }));
    EXPECT_EQ(result().expandedConstituencyId(), QStringLiteral("12"));
}

TEST_F(WholeCountryServiceTest, SearchWaitsTwoSecondsAfterTheLastChange)
{
    // The search's wait moves only when advance is called, so the limit can be tested to the
    // millisecond.
    ManualDelay delay;
    bool loaded = false;
    result().loadMapData(&screen, [&](const ResultLoadOutcome &) { loaded = true; });
    ASSERT_TRUE(waitFor(loaded));
    QString text = QStringLiteral("ঢাকা");
    QList<ConstituencyResultModel> rows = result().mapResults();
    QObject owner;
    WholeCountrySearch search(&owner, [&] { return text; }, [&](const QList<ConstituencyResultModel> &r) { rows = r; });
    // The second change comes 1999 ms after the first and starts the wait anew. After another 1999
    // ms, 3998 in all, the rows are still untouched, and one more millisecond runs the search.
    search.editingValueChanged();
    delay.advance(1999);
    EXPECT_EQ(rows.size(), 300) << "nothing before the wait ends";
    search.editingValueChanged(); // a cursor move restarts it
    delay.advance(1999);
    EXPECT_EQ(rows.size(), 300);
    delay.advance(1);
    EXPECT_GT(rows.size(), 0);
    EXPECT_LT(rows.size(), 300);

    // A mark and a blank normalise to an empty query, which brings back the provider's own list,
    // as the pointer comparison shows.
    text = QStringLiteral("\uFEFF ");
    search.editingValueChanged();
    delay.advance(2000);
    EXPECT_EQ(rows.constData(), result().mapResults().constData()) << "every seat: the list itself";

    text = QStringLiteral("7");
    search.editingValueChanged();
    // Without the cancel, the pending search for 7 would run during the next advance and cut the
    // 300 rows down.
    search.cancel(); // the tab closed
    delay.advance(5000);
    EXPECT_EQ(rows.size(), 300);
}

// ------------------------------------------------------------------ the expanded seat's figures

namespace {

using Panel = WholeCountryTable::SeatFigures::Panel;

// Two sums alike in what the page shows of them: the counts and the ranking.
bool sameSum(const std::optional<ResultModel> &a, const std::optional<ResultModel> &b)
{
    // Two absent sums are alike, while one absent and one present are not. Past this test both
    // hold a value and can be dereferenced.
    if (!a || !b)
        return a.has_value() == b.has_value();
    return a->name == b->name && a->totalCenter == b->totalCenter && a->totalEnrolled == b->totalEnrolled
        && a->totalSubmitted == b->totalSubmitted && result_logic::partyRanking(*a) == result_logic::partyRanking(*b);
}

QStringList centreNames(const QList<ResultModel> &rows)
{
    QStringList out;
    for (const ResultModel &r : rows)
        out << r.name;
    return out;
}

} // namespace

TEST_F(WholeCountryServiceTest, AnotherScreensSeatIsNeverTheExpandedSeatsFigures)
{
    // With no seat expanded the panel shows the country, whatever the centre lists hold.
    EXPECT_EQ(WholeCountryTable::expandedSeatFigures().panel, Panel::country);
    WholeCountryTable::onRowTap(QStringLiteral("12"), &screen);
    EXPECT_EQ(WholeCountryTable::expandedSeatFigures().panel, Panel::loading);
    ASSERT_TRUE(waitUntil([&] { return !result().loadingCenters(); }));
    const auto twelve = WholeCountryTable::expandedSeatFigures();
    ASSERT_EQ(twelve.panel, Panel::shown);
    ASSERT_TRUE(twelve.sum);
    const QStringList twelveCentres = centreNames(result().constituencyCenterResults());

    // The all-seats tab opens seat 54 into the same lists: 12 stays expanded, without figures.
    bool done = false;
    // This load replaces the centre lists but leaves the expanded id at 12. Figures may be shown
    // only when the lists belong to the expanded seat, so the panel turns to failed and not to
    // seat 54's numbers.
    result().loadAllResultDataOfConstituency(&screen, QStringLiteral("54"), [&](const ResultLoadOutcome &) { done = true; });
    ASSERT_TRUE(waitFor(done));
    const auto stale = WholeCountryTable::expandedSeatFigures();
    EXPECT_EQ(stale.panel, Panel::failed);
    EXPECT_FALSE(stale.sum);
    EXPECT_TRUE(stale.ranking.isEmpty());

    // Coming back loads 12 again, and only then are its figures shown.
    service().clearRequests();
    WholeCountryTable::reloadExpandedSeatIfMissing(&screen);
    EXPECT_EQ(WholeCountryTable::expandedSeatFigures().panel, Panel::loading);
    ASSERT_TRUE(waitUntil([&] { return !result().loadingCenters(); }));
    EXPECT_EQ(seatRequests("12"), 1u);
    const auto again = WholeCountryTable::expandedSeatFigures();
    EXPECT_EQ(again.panel, Panel::shown);
    EXPECT_TRUE(sameSum(again.sum, twelve.sum));
    EXPECT_EQ(centreNames(result().constituencyCenterResults()), twelveCentres);

    // Nothing is missing now: no second load.
    WholeCountryTable::reloadExpandedSeatIfMissing(&screen);
    // A load raises this flag at once, as the reload above showed, so finding it down right after
    // the call proves that none was started.
    EXPECT_FALSE(result().loadingCenters());
    EXPECT_EQ(seatRequests("12"), 1u);
}

TEST_F(WholeCountryServiceTest, AReplyForASeatNoLongerExpandedIsNotTheNextSeatsFigures)
{
    // Seat 54's reply is held at the service's gate until passGate, which lets the collapse come
    // first. Seat 7 fails, so nothing overwrites the lists that 54 leaves behind.
    service().setFailure("/api/result/constituency/54", TestService::Failure::HeldHeaders);
    service().setFailure("/api/result/constituency/7", TestService::Failure::ServerError);
    WholeCountryTable::onRowTap(QStringLiteral("54"), &screen);
    WholeCountryTable::backToAllConstituencies(); // before 54's reply
    // The request has to be at the gate before it is opened, or there would be nothing to let
    // through.
    ASSERT_TRUE(waitUntil([&] { return service().waitingAtGate() == 1; }));
    service().passGate();
    // The late reply still fills the lists and marks them as seat 54's, though that seat is no
    // longer expanded.
    ASSERT_TRUE(waitUntil([&] { return result().constituencyResultsOf() == QStringLiteral("54"); }));
    EXPECT_EQ(WholeCountryTable::expandedSeatFigures().panel, Panel::country);

    WholeCountryTable::onRowTap(QStringLiteral("7"), &screen);
    ASSERT_TRUE(waitUntil([&] { return !result().loadingCenters(); }));
    const auto seven = WholeCountryTable::expandedSeatFigures();
    EXPECT_EQ(seven.panel, Panel::failed) << "54's centres are no figures of seat 7";
    EXPECT_FALSE(seven.sum);
}

TEST_F(WholeCountryServiceTest, TheSameSeatExpandedAgainKeepsItsOwnFiguresWhenItsReloadFails)
{
    WholeCountryTable::onRowTap(QStringLiteral("12"), &screen);
    ASSERT_TRUE(waitUntil([&] { return !result().loadingCenters(); }));
    const auto before = WholeCountryTable::expandedSeatFigures();
    ASSERT_TRUE(before.sum);
    WholeCountryTable::backToAllConstituencies(); // clears the sum, keeps the lists
    // With the reload failing, the figures can come only from the lists kept from the first load.
    // These still belong to seat 12, so they may be shown, unlike another seat's.
    service().setFailure("/api/result/constituency/12", TestService::Failure::ServerError);
    WholeCountryTable::onRowTap(QStringLiteral("12"), &screen);
    ASSERT_TRUE(waitUntil([&] { return !result().loadingCenters(); }));
    const auto after = WholeCountryTable::expandedSeatFigures();
    EXPECT_EQ(after.panel, Panel::shown);
    EXPECT_TRUE(sameSum(after.sum, before.sum));
    EXPECT_EQ(after.ranking, before.ranking);
}

TEST_F(WholeCountryServiceTest, AFailedSeatLoadsAgainByItselfWhenTheServiceAnswers)
{
    // The watch is one shared instance, so what earlier tests left in it is cleared first.
    ServiceWatch::instance().resetForTests();
    service().stop();
    WholeCountryTable::onRowTap(QStringLiteral("12"), &screen);
    ASSERT_TRUE(waitUntil([&] { return !result().loadingCenters(); }));
    EXPECT_EQ(WholeCountryTable::expandedSeatFigures().panel, Panel::failed);

    restartService();
    // The service is seen answering at another screen's request.
    bool answered = false;
    Http::get(nullptr, QStringLiteral("/api/test/reply?body=%7B%7D"), nullptr, [&](Http::Reply) { answered = true; });
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    // Nothing taps or reloads here: the answer to the unrelated request is what sets off the
    // waiting reload of seat 12.
    ASSERT_TRUE(waitUntil([&] { return WholeCountryTable::expandedSeatFigures().panel == Panel::shown; }));
    EXPECT_EQ(seatRequests("12"), 1u);
    EXPECT_EQ(result().constituencyResultsOf(), QStringLiteral("12"));
}

TEST_F(WholeCountryServiceTest, ASeatCollapsedBeforeTheServiceAnswersIsNotLoadedAgain)
{
    ServiceWatch::instance().resetForTests();
    service().stop();
    WholeCountryTable::onRowTap(QStringLiteral("12"), &screen);
    ASSERT_TRUE(waitUntil([&] { return !result().loadingCenters(); }));
    // Collapsing has to drop the reload that the failed load left waiting.
    WholeCountryTable::backToAllConstituencies();

    restartService();
    // The waiting retries run at this answer, and those due at once on the next turn: a
    // reload of the seat would be under way after both.
    ASSERT_TRUE(askService());
    QCoreApplication::processEvents();
    EXPECT_FALSE(result().isLoading());
    EXPECT_FALSE(result().loadingCenters());
    EXPECT_EQ(seatRequests("12"), 0u);
}

// Seat 12 is tapped, then seat 7, whose load fails; 12's reply, superseded by 7's load,
// then succeeds. It wrote nothing and must not drop 7's reload, which runs once the
// service answers again.
TEST_F(WholeCountryServiceTest, ALateReplyOfAnEarlierSeatLeavesTheFailedSeatsReloadWaiting)
{
    ServiceWatch::instance().resetForTests();
    service().setFailure("/api/result/constituency/7", TestService::Failure::ServerError);
    // 12's reply is held until 7's failure has been handled: the reply's own handlers run
    // after the network manager's signal, so waiting in a listener of that signal holds them.
    bool twelveArrived = false;
    QObject::connect(&ApiNetwork::manager(), &QNetworkAccessManager::finished, &screen, [&](QNetworkReply *reply) {
        // Other replies pass straight through. Seat 7's must, because the wait below ends only
        // when its failure has been handled.
        if (!reply->url().path().endsWith(QStringLiteral("/api/result/constituency/12")))
            return;
        twelveArrived = true;
        // The wait runs the event loop inside this handler, so seat 7's failure is handled while
        // 12's reply is still held here.
        EXPECT_TRUE(waitUntil([&] { return !result().loadingCenters(); })) << "seat 7 never failed";
    });
    WholeCountryTable::onRowTap(QStringLiteral("12"), &screen);
    WholeCountryTable::onRowTap(QStringLiteral("7"), &screen);
    // The arrival alone is not enough, as the flag is set before 12's own handlers have run;
    // loading must have ended too.
    ASSERT_TRUE(waitUntil([&] { return twelveArrived && !result().isLoading(); }));
    ASSERT_EQ(result().expandedConstituencyId(), QStringLiteral("7"));
    ASSERT_EQ(WholeCountryTable::expandedSeatFigures().panel, Panel::failed);

    // Seat 7 can now succeed, and the counts below cover only what is requested after the service
    // comes back.
    service().clearFailures();
    service().clearRequests();
    serviceGoneAndBack(service());
    ASSERT_TRUE(waitUntil([&] { return WholeCountryTable::expandedSeatFigures().panel == Panel::shown; }))
        << "the failed seat is not loaded again";
    EXPECT_EQ(seatRequests("7"), 1u);
    EXPECT_EQ(seatRequests("12"), 0u);
}
