/*
 * Covers the candidate list from its search filter and grid arithmetic up to the state object that
 * loads the sheet from a test service. Loads run against real waiting, while the search wait is
 * moved by hand through ManualDelay. The full and filtered lists are compared by handle as well as
 * by size, which shows when a load or an emptied search shares one list and when a failed load
 * leaves the old one in place. Service failures and sheet variants stay set until a test clears
 * them, so their order against each load matters.
 */
#include "provider/all_candidates_state.h"

#include "api/api_config.h"
#include "candidate_sample.h"
#include "provider/app_root.h"
#include "provider/provider_election.h"
#include "service/feedback.h"
#include "support/manual_delay.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "support/widget_env.h"

#include <gtest/gtest.h>

namespace {

// Every row gets the same constituencyId, 999, so a search for that number would return all of
// them if the id were searched.
CandidateRow row(const char *candidateBn, const char *candidateEn, const char *seatBn, const char *seatEn,
                 const char *party, const char *partyFull)
{
    return CandidateRow{{"candidateBn", QString::fromUtf8(candidateBn)},   {"candidateEn", QString::fromUtf8(candidateEn)},
                        {"constituencyBn", QString::fromUtf8(seatBn)},     {"constituencyEn", QString::fromUtf8(seatEn)},
                        {"party", QString::fromUtf8(party)},               {"partyFullName", QString::fromUtf8(partyFull)},
                        {"constituencyId", QStringLiteral("999")}};
}

// The rows differ in small ways that the queries below rely on: a doubled blank in one Bangla
// name, a party code in lower case with an empty full name, and two spellings of one letter.
const CandidateRows &fixture()
{
    static const CandidateRows rows = {
        row("মোঃ নুরুল ইসলাম", "Md. Nurul Islam", "ঢাকা-১৪", "Dhaka-14", "TKV", "Tarikul Kalyan Jote"),
        row("আবু  বকর", "Abu Bakar", "বগু\u09dcা-৬", "Bogura-6", "BNP", "Bangladesh Nationalist Party"),
        row("রফিক", "Rafiq", "সিলেট-১", "SYLHET-1", "bnp", ""),
        // ড় written as ড + nukta: looks the same, is another text.
        row("রতন", "Roton", "বগু\u09a1\u09bcা-৭", "Bogura-7", "GF", "Gono Forum"),
    };
    return rows;
}

// Keeps the order of the rows, so a comparison with the expected names also checks that filtering
// does not reorder them.
QStringList namesOf(const CandidateRows &rows)
{
    QStringList out;
    for (const CandidateRow &r : rows)
        out << r.text(u"candidateEn");
    return out;
}

} // namespace

TEST(CandidateSearch, KeepsTheRowsWhoseSixColumnsContainTheQuery)
{
    // The query is neither trimmed nor normalised. " islam " finds nothing because "Md. Nurul
    // Islam" has no blank after its last word.
    const struct {
        const char *query;
        QStringList expected;
    } cases[] = {
        {"bnp", {"Abu Bakar", "Rafiq"}},                  // party in both cases
        {"BNP", {"Abu Bakar", "Rafiq"}},                  // query upper-cased
        {"sylhet", {"Rafiq"}},                            // English seat in capitals
        {"ঢাকা", {"Md. Nurul Islam"}},                   // Bangla seat
        {"নুরুল", {"Md. Nurul Islam"}},                   // Bangla name
        {"nationalist", {"Abu Bakar"}},                   // party's full name
        {" ", {"Md. Nurul Islam", "Abu Bakar", "Roton"}}, // a blank is not empty; "Rafiq" has none
        {"  ", {"Abu Bakar"}},                            // two blanks in a row
        {" islam ", {}},                                  // blanks around the words count
        {"বগু\u09dcা", {"Abu Bakar"}},                   // precomposed RRA only
        {"বগু\u09a1\u09bcা", {"Roton"}},             // DDA + nukta only
        {"999", {}},                                      // the seat id is not searched
        {"zzz", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(namesOf(filterCandidateRows(fixture(), QString::fromUtf8(c.query))), c.expected) << c.query;
}

TEST(CandidateSearch, AMissingColumnMatchesNothing)
{
    // This row has no constituencyEn column at all. The lookup must treat that as no match, while
    // the party column still matches "bnp".
    const CandidateRows rows = {CandidateRow{{"candidateBn", QStringLiteral("রফিক")}, {"party", QStringLiteral("BNP")}}};
    EXPECT_EQ(filterCandidateRows(rows, QStringLiteral("bnp")).size(), 1u);
    EXPECT_TRUE(filterCandidateRows(rows, QStringLiteral("dhaka")).empty());
}

TEST(CandidateGridGeometry, ColumnsAndCellSizesFollowTheWidth)
{
    // The numbers fit columns of at most 200 with gaps of 8: the count is the width over 208,
    // rounded up, and at least 1. For 209 that is 2 columns, each (209 - 8) / 2 = 100.5 wide, and
    // 100.5 * 4 / 3 = 134 high.
    const struct {
        double width;
        int columns;
        double cellWidth;
        double cellHeight;
    } cases[] = {
        {200, 1, 200, 266.6667}, {208, 1, 208, 277.3333}, {209, 2, 100.5, 134},
        {416, 2, 204, 272},      {1000, 5, 193.6, 258.1333}, {0, 1, 0, 0},
    };
    for (const auto &c : cases) {
        const CandidateGridGeometry g = CandidateGridGeometry::forWidth(c.width);
        EXPECT_EQ(g.columns, c.columns) << c.width;
        EXPECT_NEAR(g.cellWidth, c.cellWidth, 1e-3) << c.width;
        EXPECT_NEAR(g.cellHeight, c.cellHeight, 1e-3) << c.width;
    }
    const CandidateGridGeometry g = CandidateGridGeometry::forWidth(416);
    // With two columns, index 3 is the second cell of the second row. It is moved right by 204 + 8
    // = 212 and down by 272 + 8 = 280 from the first cell at (16, 4).
    EXPECT_EQ(g.cellRect(3), QRectF(16 + 212, 4 + 280, 204, 272));
    // Three cells need two rows, so two heights and one gap are added to the 4 above and 28 below.
    // With no cells only those 32 remain.
    EXPECT_DOUBLE_EQ(g.contentHeight(3), 4 + 28 + 272 * 2 + 8);
    EXPECT_DOUBLE_EQ(g.contentHeight(0), 32);
}

namespace {

class CandidateListState : public ::testing::Test
{
protected:
    CandidateListState()
    {
        env.startService();
        feedback = std::make_unique<RecordingFeedback>();
        state.setContext(ui.first);
    }
    // The request timeout is shared by the whole program and one test shortens it. Resetting it
    // here also covers a test that stops early on a failed ASSERT.
    ~CandidateListState() override { ApiConfig::resetRequestTimeout(); }

    TestService &service() { return *env.service; }
    // A failed ASSERT returns from this helper only, so the calling test carries on with its own
    // checks after a load that did not end in time.
    void loadAndWait()
    {
        state.loadCandidates();
        ASSERT_TRUE(waitUntil([this] { return !state.isLoading(); }, 10000));
    }
    QStringList snackTexts() const
    {
        QStringList out;
        for (const auto &s : feedback->snackBars)
            out << s.text;
        return out;
    }

    // Members are destroyed in reverse order, so the state goes first, while the feedback, the
    // manual delay, the widgets and the service it works with still exist.
    TestEnv env;
    WidgetEnv ui;
    ManualDelay delay;
    std::unique_ptr<RecordingFeedback> feedback;
    AllCandidatesState state;
};

} // namespace

TEST_F(CandidateListState, StartsLoadingWithEmptyListsAndNoWait)
{
    // A new state reports loading before any load is asked for.
    AllCandidatesState fresh;
    EXPECT_TRUE(fresh.isLoading());
    EXPECT_TRUE(fresh.allCandidates()->empty());
    EXPECT_TRUE(fresh.filteredCandidates()->empty());
    EXPECT_TRUE(fresh.searchController()->text().isEmpty());
    EXPECT_FALSE(fresh.hasPendingSearch());
}

TEST_F(CandidateListState, ALoadPutsOneListInPlaceOfBoth)
{
    loadAndWait();
    ASSERT_EQ(state.allCandidates()->size(), 300u);
    // Compares the two list handles, not the rows: after a load both name the same list.
    EXPECT_EQ(state.allCandidates(), state.filteredCandidates());
    const CandidateRow &first = state.allCandidates()->front();
    EXPECT_EQ(first.text(u"constituencyId"), QStringLiteral("1")); // 001 unquoted reads as a number
    EXPECT_FALSE(first.text(u"candidateBn").isEmpty());
    EXPECT_TRUE(feedback->snackBars.empty());
}

TEST_F(CandidateListState, SearchWaitsTwoSecondsAfterTheLastChangeAndEmptyTextShowsTheSameList)
{
    loadAndWait();
    const CandidateRowList all = state.allCandidates();
    // A partner party of the alliance: it stands in some seats, not in all.
    QString party;
    // Ends with the last party that is not TKV, in lower case, so the search must also ignore case
    // to find it.
    for (const CandidateRow &r : *all)
        if (r.text(u"party") != QLatin1String("TKV"))
            party = r.text(u"party").toLower();
    ASSERT_FALSE(party.isEmpty());
    state.searchController()->setText(party.left(1));
    delay.advance(1500);
    state.searchController()->setText(party);
    // By now 1500 + 1999 = 3499 ms have passed since the first change but only 1999 since the
    // second. The unchanged list shows that each change starts the wait afresh, and the next
    // millisecond completes it.
    delay.advance(1999);
    EXPECT_EQ(state.filteredCandidates(), all);
    EXPECT_TRUE(state.hasPendingSearch());
    delay.advance(1);
    const size_t found = state.filteredCandidates()->size();
    EXPECT_GT(found, 0u);
    EXPECT_LT(found, 300u);
    for (const CandidateRow &r : *state.filteredCandidates())
        EXPECT_TRUE(candidateRowMatches(r, party));

    // A cursor move alone searches the same text again after its own wait.
    int changes = 0;
    // Counts signals from here on, so the single change expected below belongs to the repeated
    // search alone. It is disconnected before the later searches.
    auto c = QObject::connect(&state, &AllCandidatesState::changed, [&] { ++changes; });
    state.onSearchChanged();
    delay.advance(2000);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(state.filteredCandidates()->size(), found);
    QObject::disconnect(c);

    state.searchController()->clear();
    delay.advance(2000);
    EXPECT_EQ(state.filteredCandidates(), all); // the very list, not a copy

    state.searchController()->setText(QStringLiteral("no such candidate"));
    delay.advance(2000);
    EXPECT_TRUE(state.filteredCandidates()->empty());
    EXPECT_EQ(state.allCandidates()->size(), 300u);
}

TEST_F(CandidateListState, ARefreshShowsEveryRowWhateverTheFieldHolds)
{
    loadAndWait();
    state.searchController()->setText(QStringLiteral("ঢাকা"));
    delay.advance(2000);
    ASSERT_LT(state.filteredCandidates()->size(), 300u);
    // The load replaces the filtered list with the full one and does not apply the text, which
    // stays in the field.
    loadAndWait();
    EXPECT_EQ(state.filteredCandidates()->size(), 300u);
    EXPECT_EQ(state.searchController()->text(), QStringLiteral("ঢাকা"));
}

TEST_F(CandidateListState, AFailedLoadEndsTheSpinnerWithOneMessageAndKeepsTheRows)
{
    loadAndWait();
    const CandidateRowList before = state.allCandidates();
    EXPECT_FALSE(state.loadFailed());
    // Builds the arranging step for one failure. The inner function keeps its own copy of
    // `failure`, since the parameter is gone by the time the loop calls it.
    auto failing = [&](TestService::Failure failure) { return [&, failure] { service().setFailure("/sheet/", failure); }; };
    const struct {
        const char *what;
        std::function<void()> arrange;
    } cases[] = {
        {"status 500", failing(TestService::Failure::ServerError)},
        {"status 404", failing(TestService::Failure::NotFound)},
        {"invalid UTF-8", [&] { candidate_sample::setSheetVariant(service(), candidate_sample::SheetVariant::badUtf8); }},
        // Served with 200 in place of the sheet: none of them names a card column.
        {"an HTML page", failing(TestService::Failure::HtmlPage)},
        {"null", failing(TestService::Failure::NullBody)},
        {"an empty body", failing(TestService::Failure::EmptyBody)},
        {"a JSON object", failing(TestService::Failure::WrongShape)},
        {"cut off", failing(TestService::Failure::TruncatedBody)},
        {"silent server",
         [&] {
             // The client gives up after 300 ms while the service holds its headers for 3000, so
             // this case ends by timeout and not by an answer.
             ApiConfig::setRequestTimeout(std::chrono::milliseconds(300));
             service().setFailure("/sheet/", TestService::Failure::SlowHeaders, 3000);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        feedback->snackBars.clear();
        c.arrange();
        loadAndWait();
        // The same handle as before the failure means that the rows were not even replaced by an
        // equal copy.
        EXPECT_EQ(state.allCandidates(), before);
        EXPECT_EQ(state.filteredCandidates(), before);
        EXPECT_TRUE(state.loadFailed());
        ASSERT_EQ(feedback->snackBars.size(), 1u);
        EXPECT_EQ(feedback->snackBars[0].type, AlertType::error);
        // Plain words for the worker; the reason is in the log.
        EXPECT_EQ(feedback->snackBars[0].shownText(), AllCandidatesState::loadFailedText);
        // Failures and sheet variants are set separately, so both are undone, and the timeout with
        // them. Otherwise one case would decide the outcome of the next.
        service().clearFailures();
        candidate_sample::setSheetVariant(service(), candidate_sample::SheetVariant::normal);
        ApiConfig::resetRequestTimeout();
    }
    // Refresh recovers.
    loadAndWait();
    EXPECT_EQ(state.allCandidates()->size(), 300u);
    // The row count is the same as before, so only the new handle proves that this load really
    // replaced the list.
    EXPECT_NE(state.allCandidates(), before);
    EXPECT_FALSE(state.loadFailed());
}

TEST_F(CandidateListState, AListMadeAnewKeepsTheRowsOfTheRunsLastGoodLoadWhenItsLoadFails)
{
    AppRoot::reset();
    AppRoot::registerProvider<ProviderElection>();
    // Each visit makes a new state, so rows shown after a failed load must come from outside the
    // page. The lambda returns the page, which rules out ASSERT here, as that returns without a
    // value. In the chained calls below the page lives until the end of the statement.
    auto visit = [&] {
        auto page = std::make_unique<AllCandidatesState>();
        page->setContext(ui.first);
        page->loadCandidates();
        EXPECT_TRUE(waitUntil([&] { return !page->isLoading(); }, 10000));
        return page;
    };
    // Nothing seen yet: nothing to show.
    service().setFailure("/sheet/", TestService::Failure::ServerError);
    EXPECT_TRUE(visit()->allCandidates()->empty());

    // The shortRow sheet gives 301 rows and the normal one 300, so the count tells which load the
    // rows came from.
    service().clearFailures();
    candidate_sample::setSheetVariant(service(), candidate_sample::SheetVariant::shortRow);
    ASSERT_EQ(visit()->allCandidates()->size(), 301u);

    candidate_sample::setSheetVariant(service(), candidate_sample::SheetVariant::normal);
    for (int i = 0; i < 2; ++i) { // a failure keeps the rows for the visit after it too
        feedback->snackBars.clear();
        service().setFailure("/sheet/", TestService::Failure::HtmlPage);
        const auto page = visit();
        EXPECT_TRUE(page->loadFailed());
        EXPECT_EQ(page->allCandidates()->size(), 301u);
        EXPECT_EQ(page->filteredCandidates(), page->allCandidates());
        EXPECT_EQ(feedback->snackBars.size(), 1u);
    }

    // The next good load is the one kept.
    service().clearFailures();
    ASSERT_EQ(visit()->allCandidates()->size(), 300u);
    service().setFailure("/sheet/", TestService::Failure::ServerError);
    EXPECT_EQ(visit()->allCandidates()->size(), 300u);
    AppRoot::reset();
}

TEST_F(CandidateListState, SheetShapes)
{
    using candidate_sample::SheetVariant;
    // A sheet with only its header is a good load with no rows, so no message appears, unlike the
    // empty body above, which counts as a failure.
    candidate_sample::setSheetVariant(service(), SheetVariant::headerOnly);
    loadAndWait();
    EXPECT_TRUE(state.allCandidates()->empty());
    EXPECT_TRUE(feedback->snackBars.empty());

    // A short row reads its missing cells as empty and costs nothing else.
    candidate_sample::setSheetVariant(service(), SheetVariant::shortRow);
    loadAndWait();
    ASSERT_EQ(state.allCandidates()->size(), 301u);
    // The short row sits at index 5 and is recognised by its id, 999. Its missing party cell reads
    // as an empty string.
    const CandidateRow &shortOne = (*state.allCandidates())[5];
    EXPECT_EQ(shortOne.text(u"constituencyId"), QStringLiteral("999"));
    EXPECT_EQ(shortOne.value(u"party"), QString());
}

TEST_F(CandidateListState, OnlyTheLatestOfOverlappingLoadsWrites)
{
    int changes = 0;
    QObject::connect(&state, &AllCandidatesState::changed, [&] { ++changes; });
    service().setFailure("/sheet/", TestService::Failure::SlowHeaders, 400);
    state.loadCandidates();
    service().clearFailures();
    candidate_sample::setSheetVariant(service(), candidate_sample::SheetVariant::headerOnly);
    state.loadCandidates();
    ASSERT_TRUE(waitUntil([this] { return !state.isLoading(); }, 10000));
    // The slow first reply comes later and is dropped.
    waitUntil([] { return false; }, 700);
    EXPECT_TRUE(state.allCandidates()->empty());
    EXPECT_EQ(changes, 3); // two starts, one end
}

TEST_F(CandidateListState, AStateGoneDuringTheLoadShowsNothing)
{
    service().setFailure("/sheet/", TestService::Failure::ServerError);
    auto *gone = new AllCandidatesState;
    gone->setContext(ui.first);
    gone->loadCandidates();
    // The load is still under way here. Its failure must then neither reach the deleted state nor
    // show a message during the wait below.
    delete gone;
    waitUntil([] { return false; }, 300);
    EXPECT_TRUE(feedback->snackBars.empty());

    // A pending search dies with its state too.
    auto *typing = new AllCandidatesState;
    typing->searchController()->setText(QStringLiteral("x"));
    // Typing alone starts the wait, without a context or a load. If it outlived the state, the
    // advance after the delete would call into a destroyed object.
    EXPECT_EQ(Delay::pending(), 1);
    delete typing;
    delay.advance(2000);
}
