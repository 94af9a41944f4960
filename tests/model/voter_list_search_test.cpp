/*
 * Exercises the voter list's search from the typed text to the page shown. VoterListSearch gets
 * its rows from a source, keeps them, matches them by a plain, advanced or ranked search and shows
 * the result in pages of 100. Small plain searches finish inside the call; large ones, ranked ones
 * and some row sources work on other threads, and their answers land through the event loop. Tests
 * therefore wait until isSearching is false before reading a result. Many block the search field's
 * signals, so that typing does not start a delayed search beside the explicit one.
 */
#include "model/voter_list_search.h"

#include "database/voter_database.h"
#include "sample_voters.h"
#include "service/voter_list_loader.h"
#include "support/test_env.h"

#include "model/voter_list_texts.h"
#include "support/manual_delay.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QThreadPool>
#include <QSemaphore>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <atomic>

#include <stdexcept>

namespace {

// The voter number is a fixed start plus the id padded to four digits, so id 7 gives 721310120007.
// Empty name arguments leave the optional fields absent instead of setting them to an empty text,
// which matters to the searches.
VoterModel voter(qint64 id, const QString &serial, const QString &name = {}, const QString &nameBn = {})
{
    VoterModel v;
    v.id = id;
    v.serialNo = serial;
    v.voterNo = QStringLiteral("72131012%1").arg(id, 4, 10, QChar(u'0'));
    if (!name.isEmpty())
        v.name = name;
    if (!nameBn.isEmpty())
        v.nameBn = nameBn;
    return v;
}

QList<qint64> ids(const QList<VoterModel> &voters)
{
    QList<qint64> out;
    for (const VoterModel &v : voters)
        out.append(v.id);
    return out;
}

// `count` voters, every one named after its number; `matching` of them are Rahims.
QList<VoterModel> crowd(int count, int matching = 0)
{
    // Ids start at 1 but the numbers in the names at 0: the voter named Rahim Uddin 7 has id 8.
    // The Rahims come first, so a search for them gives the ids from 1 up to their count.
    QList<VoterModel> out;
    for (int i = 0; i < count; ++i)
        out.append(voter(i + 1, QString::number(i + 1),
                         i < matching ? QStringLiteral("Rahim Uddin %1").arg(i) : QStringLiteral("Zzz Qqq %1").arg(i)));
    return out;
}

// The list is captured by value, so the source stays valid after the caller's list is gone.
VoterListSearch::VoterSource fixed(const QList<VoterModel> &voters)
{
    return [voters] { return voters; };
}

// A result found on a worker is in place once this holds; counts and pages read earlier still
// belong to the previous search.
bool settled(const VoterListSearch &s)
{
    return waitUntil([&] { return !s.isSearching(); });
}

} // namespace

// ---- plain search ---------------------------------------------------------------------

TEST(VoterListSearchPlain, MatchesSixTextsIgnoringCaseButNotTheBanglaNames)
{
    // The six texts are name, father, mother, ocrText, serialNo and voterNo. Voters 2 and 6 carry
    // the word just in nameBn and fatherBn and must stay out of the result.
    QList<VoterModel> voters;
    voters.append(voter(1, QStringLiteral("1"), QStringLiteral("rahim uddin")));
    voters.append(voter(2, QStringLiteral("2"), {}, QStringLiteral("RAHIM"))); // only in nameBn
    VoterModel father = voter(3, QStringLiteral("3"));
    father.father = QStringLiteral("Md. Rahim");
    voters.append(father);
    VoterModel mother = voter(4, QStringLiteral("4"));
    mother.mother = QStringLiteral("Rahima Khatun");
    voters.append(mother);
    VoterModel ocr = voter(5, QStringLiteral("5"));
    ocr.ocrText = QStringLiteral("5. নাম: রহিম ভোটার নং: 7213 Rahim");
    voters.append(ocr);
    VoterModel fatherBn = voter(6, QStringLiteral("6"));
    fatherBn.fatherBn = QStringLiteral("rahim");
    voters.append(fatherBn);
    voters.append(voter(7, QStringLiteral("112")));
    voters.append(voter(8, QStringLiteral("8")));
    voters.last().serialNo.reset(); // absent: matches nothing

    struct Case {
        QString query;
        QList<qint64> expected;
    };
    // The query 72131012000 is the start shared by all eight voter numbers, so it also finds voter
    // 8, whose serial number is absent. Adding the last digit narrows it to one voter.
    const Case cases[] = {
        {QStringLiteral("RAHIM"), {1, 3, 4, 5}},
        {QStringLiteral("রহিম"), {5}},
        {QStringLiteral("112"), {7}},                  // the serial number
        {QStringLiteral("72131012000"), {1, 2, 3, 4, 5, 6, 7, 8}}, // every voter number
        {QStringLiteral("721310120007"), {7}},
        {QString(), {1, 2, 3, 4, 5, 6, 7, 8}},
        {QStringLiteral("nobody"), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ids(VoterListSearch::plainMatches(voters, c.query)), c.expected) << c.query.toStdString();
}

TEST(VoterListSearchPlain, SearchFieldIsTrimmedAndEmptyQueryListsAllInStoredOrder)
{
    // The order 1, 10, 2 is neither sorted up nor down by id, so any sorting on the way would
    // show.
    QList<VoterModel> stored = {voter(1, QStringLiteral("1"), QStringLiteral("Rahim")),
                                voter(10, QStringLiteral("10"), QStringLiteral("Karim")),
                                voter(2, QStringLiteral("2"), QStringLiteral("Rahima"))};
    VoterListSearch s(fixed(stored));
    s.filterVoters();
    EXPECT_EQ(ids(s.pageVoters()), (QList<qint64>{1, 10, 2}));
    s.searchField()->setText(QStringLiteral("  rahim \t"));
    s.filterVoters();
    EXPECT_EQ(ids(s.pageVoters()), (QList<qint64>{1, 2}));
    EXPECT_EQ(s.filteredCount(), 2);
}

TEST(VoterListSearchPlain, RowsAreReadOnceAndAFailingReadLeavesThePage)
{
    int reads = 0;
    bool fail = false;
    // Counts the readings and can be told to fail. It captures the locals by reference, so
    // flipping fail later changes what the next reading does.
    VoterListSearch s([&] {
        ++reads;
        if (fail)
            throw std::runtime_error("disk I/O error");
        return crowd(3, 1);
    });
    s.filterVoters();
    s.searchField()->setText(QStringLiteral("rahim"));
    s.filterVoters();
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(s.filteredCount(), 1);

    s.clearAllVoters(); // a forced reload
    fail = true;
    // Set up after the clearing, so it counts signals of the failing search alone.
    QSignalSpy changed(&s, &VoterListSearch::changed);
    s.filterVoters();
    EXPECT_EQ(reads, 2);
    // The exception must not leave filterVoters, and the earlier result stays on screen without a
    // changed signal.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(s.filteredCount(), 1);
    EXPECT_EQ(s.pageVoters().size(), 1);
}

// ---- advanced search ------------------------------------------------------------------

TEST(VoterListSearchAdvanced, FieldsAreExactCaseSensitiveAndAllMustPass)
{
    QList<VoterModel> voters;
    // Father and mother are the same for the three voters added here, so those two cases find all
    // of them but never voter 4, who has no such values.
    auto add = [&](qint64 id, const QString &serial, const QString &nameBn, const QString &dob,
                   const QString &address) {
        VoterModel v = voter(id, serial, {}, nameBn);
        v.dob = dob;
        v.address = address;
        v.fatherBn = QStringLiteral("আব্দুল করিম");
        v.motherBn = QStringLiteral("সালেহা বেগম");
        voters.append(v);
    };
    add(1, QStringLiteral("12"), QStringLiteral("Rahim"), QStringLiteral("12/03/1985"), QStringLiteral("চরপাড়া"));
    add(2, QStringLiteral("112"), QStringLiteral("রহিমা খাতুন"), QStringLiteral("01/01/1990"), QStringLiteral("শিবগঞ্জ"));
    add(3, QStringLiteral("21"), QStringLiteral("rahim"), QStringLiteral("12/03/1990"), QStringLiteral("চরপাড়া"));
    VoterModel bare;
    bare.id = 4; // every searched value absent
    voters.append(bare);

    using F = std::array<QString, VoterListSearch::advancedFieldCount>;
    struct Case {
        const char *what;
        QStringList fields; // in field order; missing ones empty
        QList<qint64> expected;
    };
    // The serial number matches as a part of the text: 12 is found in 12 and 112 but not in 21.
    // Bangla digits are turned into ASCII ones first. In the combined case the serial number
    // leaves voters 1 and 2, and 1985 then removes voter 2. With no field filled in, voter 4 is
    // listed too, although all its searched values are absent.
    const Case cases[] = {
        {"serial in Bangla digits", {QStringLiteral("১২")}, {1, 2}},
        {"serial in ASCII digits, trimmed", {QStringLiteral(" 12 ")}, {1, 2}},
        {"name is case-sensitive", {{}, QStringLiteral("Rahim")}, {1}},
        {"lower-case name", {{}, QStringLiteral("rahim")}, {3}},
        {"Bangla name", {{}, QStringLiteral("রহিম")}, {2}},
        {"father", {{}, {}, QStringLiteral("করিম")}, {1, 2, 3}},
        {"mother", {{}, {}, {}, QStringLiteral("সালেহা")}, {1, 2, 3}},
        {"date of birth in Bangla digits", {{}, {}, {}, {}, QStringLiteral("১২/০৩")}, {1, 3}},
        {"address", {{}, {}, {}, {}, {}, QStringLiteral("চরপাড়া")}, {1, 3}},
        {"all must pass", {QStringLiteral("১২"), {}, {}, {}, QStringLiteral("1985")}, {1}},
        {"none given", {}, {1, 2, 3, 4}},
        {"blank fields count as none", {QStringLiteral("  "), QStringLiteral(" ")}, {1, 2, 3, 4}},
    };
    for (const Case &c : cases) {
        // Starts with empty texts; the loop fills the fields a case names, and the rest stay empty
        // and so do not filter.
        F fields;
        for (int i = 0; i < c.fields.size(); ++i)
            fields[i] = c.fields[i];
        EXPECT_EQ(ids(VoterListSearch::advancedMatches(voters, fields)), c.expected) << c.what;
    }
}

TEST(VoterListSearchAdvanced, SwitchingModesClearsEveryFieldAndListsAllFromPageOne)
{
    // The 120 Rahims make two pages, which gives the test a second page to leave.
    VoterListSearch s(fixed(crowd(250, 120)));
    s.searchField()->setText(QStringLiteral("rahim"));
    s.filterVoters();
    s.goToNextPage();
    ASSERT_EQ(s.currentPage(), 1);

    s.toggleAdvancedSearch();
    EXPECT_TRUE(s.showAdvancedSearch());
    EXPECT_TRUE(s.searchField()->text().isEmpty());
    EXPECT_EQ(s.currentPage(), 0);
    EXPECT_EQ(s.filteredCount(), 250);

    // The field takes ২৪, which is 24, and finds it anywhere in the serial number: in 24, 124 and
    // 224, and in 240 to 249.
    s.advancedField(VoterListSearch::serialNo)->setText(QStringLiteral("২৪"));
    s.filterVotersAdvanced();
    EXPECT_EQ(ids(s.pageVoters()), (QList<qint64>{24, 124, 224, 240, 241, 242, 243, 244, 245, 246, 247, 248, 249}));
    // Page turns keep to the advanced search.
    s.toggleAdvancedSearch();
    EXPECT_FALSE(s.showAdvancedSearch());
    EXPECT_TRUE(s.advancedField(VoterListSearch::serialNo)->text().isEmpty());
    EXPECT_EQ(s.filteredCount(), 250);
}

// ---- paging ---------------------------------------------------------------------------

TEST(VoterListSearchPaging, HeaderPagerAndButtonsFollowThePage)
{
    // Just 250 of the 400 rows match, so header and pager must count the result and not the stored
    // rows: two full pages and one of 50.
    VoterListSearch s(fixed(crowd(400, 250)));
    s.searchField()->setText(QStringLiteral("Rahim"));
    s.filterVoters();
    ASSERT_EQ(s.filteredCount(), 250);

    struct Step {
        QString header;
        QString pager;
        bool back;
        bool forward;
        qint64 firstId;
        qsizetype rows;
    };
    const QString of = u' ' + VoterListTexts::of + u' ';
    // The first row number is the page index times 100 plus 1, and the last is cut at the total:
    // page index 2 shows 201 - 250, not 201 - 300.
    const Step steps[] = {
        {VoterListTexts::showing + QStringLiteral(" 1 - 100") + of + QStringLiteral("250"),
         VoterListTexts::page + QStringLiteral(" 1") + of + QStringLiteral("3"), false, true, 1, 100},
        {VoterListTexts::showing + QStringLiteral(" 101 - 200") + of + QStringLiteral("250"),
         VoterListTexts::page + QStringLiteral(" 2") + of + QStringLiteral("3"), true, true, 101, 100},
        {VoterListTexts::showing + QStringLiteral(" 201 - 250") + of + QStringLiteral("250"),
         VoterListTexts::page + QStringLiteral(" 3") + of + QStringLiteral("3"), true, false, 201, 50},
    };
    QSignalSpy turned(&s, &VoterListSearch::pageTurned);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Step &step = steps[i];
        EXPECT_EQ(s.headerText(), step.header);
        EXPECT_EQ(s.pagerText(), step.pager);
        EXPECT_TRUE(s.showsPager());
        EXPECT_EQ(s.canGoBack(), step.back);
        EXPECT_EQ(s.canGoForward(), step.forward);
        EXPECT_EQ(s.pageVoters().first().id, step.firstId);
        EXPECT_EQ(s.pageVoters().size(), step.rows);
        s.goToNextPage();
    }
    // Past the last page nothing moves; two turns happened.
    EXPECT_EQ(s.currentPage(), 2);
    EXPECT_EQ(turned.count(), 2);
    // Three steps back from page index 2 make two turns and one call without effect, so the count
    // goes from 2 to 4.
    s.goToPreviousPage();
    s.goToPreviousPage();
    s.goToPreviousPage();
    EXPECT_EQ(s.currentPage(), 0);
    EXPECT_EQ(turned.count(), 4);
}

TEST(VoterListSearchPaging, ExactlyOnePageHasNoPagerAndNoResultNoHeader)
{
    // Exactly 100 matches is the edge case: the page count must be 1, with no empty second page.
    VoterListSearch s(fixed(crowd(150, 100)));
    s.searchField()->setText(QStringLiteral("rahim"));
    s.filterVoters();
    EXPECT_EQ(s.filteredCount(), 100);
    EXPECT_EQ(s.pageCount(), 1);
    EXPECT_FALSE(s.showsPager());
    EXPECT_EQ(s.headerText(), VoterListTexts::showing + QStringLiteral(" 1 - 100 ") + VoterListTexts::of
                                  + QStringLiteral(" 100"));

    s.searchField()->setText(QStringLiteral("nobody"));
    s.filterVoters();
    EXPECT_TRUE(s.pageVoters().isEmpty());
    EXPECT_TRUE(s.headerText().isEmpty());
    EXPECT_FALSE(s.showsPager());
}

TEST(VoterListSearchPaging, TotalUsesIndianGroupingWithAsciiDigits)
{
    // An empty query lists the rows within the call even at this size, so the page turns below
    // need no waiting. The last three digits form one group and the others go in pairs, hence
    // 1,23,456.
    VoterListSearch s(fixed(crowd(123456)));
    s.filterVoters();
    for (int i = 0; i < 3; ++i)
        s.goToNextPage();
    EXPECT_EQ(s.headerText(),
              VoterListTexts::showing + QStringLiteral(" 301 - 400 ") + VoterListTexts::of + QStringLiteral(" 1,23,456"));
}

TEST(VoterListSearchPaging, ResultThatShrankBelowThePageShowsItsLastPage)
{
    QList<VoterModel> voters = crowd(350, 350);
    VoterListSearch s([&] { return voters; });
    s.filterVoters();
    s.goToNextPage();
    s.goToNextPage();
    s.goToNextPage();
    ASSERT_EQ(s.currentPage(), 3);
    // Keeps the new text from starting a delayed search, so the result comes from the explicit
    // call below.
    s.searchField()->blockSignals(true);
    s.searchField()->setText(QStringLiteral("Uddin 1")); // 1, 10-19, 100-199: 111 rows
    // The argument false keeps the current page instead of going back to the first. Page index 3
    // no longer exists with 111 rows, so the search falls back to index 1, which holds the
    // remaining 11.
    s.filterVoters(false);
    EXPECT_EQ(s.filteredCount(), 111);
    EXPECT_EQ(s.currentPage(), 1);
    EXPECT_EQ(s.pageVoters().size(), 11);
}

// ---- typing, the switches and the ranked search -------------------------------------

TEST(VoterListSearchTyping, OneSearch400MsAfterTheLastKey)
{
    // Stands in for real time: the wait moves on when advance is called. Declared before the
    // search, it also outlives it.
    ManualDelay delay;
    VoterListSearch s(fixed(crowd(30, 5)));
    s.filterVoters();
    QSignalSpy changed(&s, &VoterListSearch::changed);
    const QString typed[] = {QStringLiteral("r"), QStringLiteral("ra"), QStringLiteral("rah")};
    // The keys come 300 ms apart, 900 ms in all, yet no gap reaches 400 ms. Each key has to start
    // the wait anew, or a search would run during the typing.
    for (const QString &text : typed) {
        s.searchField()->setText(text);
        delay.advance(300);
    }
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(s.filteredCount(), 30);
    delay.advance(99); // 399 ms after the last key
    EXPECT_EQ(changed.count(), 0);
    delay.advance(1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(s.filteredCount(), 5);
    // A long further wait must not bring a second search.
    delay.advance(2000);
    EXPECT_EQ(changed.count(), 1);
}

TEST(VoterListSearchTyping, ClearingTheFieldListsAllAndSearchesOnceMoreAfterTheWait)
{
    ManualDelay delay;
    VoterListSearch s(fixed(crowd(30, 5)));
    // No explicit search is made in this test before this point: the delayed one has to fetch the
    // rows and filter them by itself.
    s.searchField()->setText(QStringLiteral("rahim"));
    delay.advance(400);
    ASSERT_EQ(s.filteredCount(), 5);
    s.resetSelections();
    EXPECT_EQ(s.filteredCount(), 30);
    // Emptying the field is a text change as well, so a delayed search is waiting although the
    // full list is already shown. When it runs it finds the same 30 rows.
    EXPECT_EQ(Delay::pending(), 1);
    delay.advance(400);
    EXPECT_EQ(s.filteredCount(), 30);
}

TEST(VoterListSearchRanked, FindsSmallMistakesInRankedOrderThroughTheCheckbox)
{
    // The query Rahim Udin lacks one d. Rahim Uddin is the closer name and must come before Rahima
    // Uddin, while Karim Mia is too far off to be listed.
    QList<VoterModel> voters = {voter(1, QStringLiteral("1"), QStringLiteral("Karim Mia")),
                                voter(2, QStringLiteral("2"), QStringLiteral("Rahim Uddin")),
                                voter(3, QStringLiteral("3"), QStringLiteral("Rahima Uddin"))};
    VoterListSearch s(fixed(voters));
    s.searchField()->blockSignals(true);
    s.searchField()->setText(QStringLiteral("Rahim Udin"));
    s.filterVoters();
    EXPECT_EQ(s.filteredCount(), 0); // the plain search wants the exact letters

    // Turning the switch starts a search at once, so no filterVoters call is needed.
    s.setUseFuzzySearch(true);
    EXPECT_TRUE(s.isSearching());
    ASSERT_TRUE(settled(s));
    EXPECT_EQ(ids(s.pageVoters()), (QList<qint64>{2, 3}));

    s.toggleUseFuzzySearch(); // the text beside the checkbox
    // Switching back runs the plain search on the same text, which finds nothing again.
    EXPECT_FALSE(s.useFuzzySearch());
    EXPECT_EQ(s.filteredCount(), 0);
}

TEST(VoterListSearchRanked, StaleRankedResultNeverReplacesANewerOne)
{
    // 3000 rows rank on a worker thread for at least 10 ms: long enough for the newer
    // requests below to come first.
    VoterListSearch s(fixed(crowd(3000, 700)));
    s.filterVoters();
    // The first name of every page shown once a run has ended.
    QStringList shown;
    // Names are noted just when no search is on its way, because changed may also be sent while
    // the old page is still shown.
    QObject::connect(&s, &VoterListSearch::changed, [&] {
        if (!s.isSearching() && !s.pageVoters().isEmpty())
            shown.append(s.pageVoters().first().name.value_or(QString()));
    });
    s.searchField()->blockSignals(true);
    s.setUseFuzzySearch(true); // empty query: every row at once

    // A ranked run, then the plain search before it ends.
    s.searchField()->setText(QStringLiteral("Rahim Uddin"));
    s.filterVoters();
    ASSERT_TRUE(s.isSearching());
    s.setUseFuzzySearch(false);
    s.searchField()->setText(QStringLiteral("Rahim Uddin 12"));
    s.filterVoters(); // 12, 120-129: 11 rows
    ASSERT_TRUE(settled(s));
    EXPECT_EQ(s.filteredCount(), 11);
    // The condition never holds, so this waits out its 200 ms to give the late answer time to
    // arrive and be dropped.
    waitUntil([] { return false; }, 200); // the worker's answer arrives meanwhile
    EXPECT_EQ(s.filteredCount(), 11);

    // Two ranked runs: only the second may set the page.
    s.setUseFuzzySearch(true);
    ASSERT_TRUE(settled(s));
    // Forgets the names noted so far, leaving those of the two runs that follow.
    shown.clear();
    s.searchField()->setText(QStringLiteral("zzz qqq"));
    s.filterVoters();
    // The first query favours the Zzz rows and the second the Rahims, so the first name on the
    // page tells which run set it.
    s.searchField()->setText(QStringLiteral("Rahim Uddin 7"));
    s.filterVoters();
    ASSERT_TRUE(settled(s));
    waitUntil([] { return false; }, 200);
    ASSERT_FALSE(s.pageVoters().isEmpty());
    EXPECT_TRUE(s.pageVoters().first().name->startsWith(QStringLiteral("Rahim Uddin")));
    // The final page alone would not show a stale result that appeared briefly and was then
    // replaced; the noted names do.
    for (const QString &first : shown)
        EXPECT_FALSE(first.startsWith(QStringLiteral("Zzz"))) << "the superseded run was shown";
}

TEST(VoterListSearchRanked, PageTurnRunsTheRankingAgainAndThenAsksToScroll)
{
    VoterListSearch s(fixed(crowd(400, 300)));
    s.searchField()->blockSignals(true);
    s.searchField()->setText(QStringLiteral("Rahim Uddin"));
    s.setUseFuzzySearch(true);
    ASSERT_TRUE(settled(s));
    ASSERT_EQ(s.pageCount(), 3);
    // Kept for comparison, to show that the turn really brings other rows.
    const QList<VoterModel> firstPage = s.pageVoters();

    QSignalSpy turned(&s, &VoterListSearch::pageTurned);
    // The page number changes at once, but the rows are ranked again on a worker. The pageTurned
    // signal has to wait for them, since scrolling earlier would act on the old rows.
    s.goToNextPage();
    EXPECT_EQ(s.currentPage(), 1);
    EXPECT_TRUE(s.isSearching());
    EXPECT_EQ(turned.count(), 0);
    ASSERT_TRUE(settled(s));
    EXPECT_EQ(turned.count(), 1);
    EXPECT_EQ(s.pageVoters().size(), 100);
    EXPECT_NE(s.pageVoters().first().id, firstPage.first().id);
}

TEST(VoterListSearchRanked, FarTooLongQueryIsRefusedAndThePageStays)
{
    VoterListSearch s(fixed(crowd(20, 5)));
    s.filterVoters();
    QSignalSpy refused(&s, &VoterListSearch::searchRefused);
    s.searchField()->blockSignals(true);
    // One character more than the 50000 allowed.
    s.searchField()->setText(QString(50001, u'a'));
    s.setUseFuzzySearch(true);
    ASSERT_TRUE(settled(s));
    ASSERT_EQ(refused.count(), 1);
    EXPECT_EQ(refused.first().first().toString(),
              QStringLiteral("Query string too long. Maximum length is 50000 characters."));
    // The refused search leaves the earlier result in place: all 20 rows, not an empty page.
    EXPECT_EQ(s.filteredCount(), 20);
    EXPECT_EQ(s.pageVoters().size(), 20);
}

// ---- the plain search on a worker thread ------------------------------------------------

namespace {

// Holds each plain answer of `held` on its worker until let go; lets every one go at the
// end and waits for the workers (they read the test's locals).
struct PlainGate {
    // The gate is declared after the search and so destroyed before it: the workers are let go and
    // finished while the search still exists.
    explicit PlainGate(VoterListSearch &s, QString held) : held(std::move(held))
    {
        s.setPlainMatchHook([this](const QString &query) {
            // Counts matches of any query, held or not. The hook runs on worker threads, hence the
            // atomic counter.
            ++matches;
            // The bare name held would mean the constructor's parameter, which has been moved from
            // and is gone by the time the hook runs.
            if (query == this->held) {
                reached.release();
                letGo.acquire();
            }
        });
    }
    ~PlainGate()
    {
        // Releasing comes first: a worker still blocked in acquire would make the wait below
        // endless. Eight permits are more than these tests hold back.
        letGo.release(8);
        QThreadPool::globalInstance()->waitForDone();
    }

    const QString held;
    std::atomic<int> matches{0};
    // Tells the test that the held match is done and its answer is waiting; letGo works the other
    // way and lets the worker go on.
    QSemaphore reached;
    QSemaphore letGo;
};

// Voters enough for the plain match to run on a worker.
constexpr int kWorkerRows = int(FuzzySearchConfig::parallelThreshold) + 200;

} // namespace

TEST(VoterListSearchPlainWorker, AMatchOvertakenByALaterOneWritesNothingWhenItEnds)
{
    VoterListSearch s(fixed(crowd(kWorkerRows, 300)));
    // The empty query is answered within the call even with this many rows, so nothing is running
    // when the gate is set.
    s.filterVoters();
    s.searchField()->blockSignals(true);
    PlainGate gate(s, QStringLiteral("Zzz Qqq"));

    s.searchField()->setText(QStringLiteral("Zzz Qqq")); // every row but the Rahims
    s.filterVoters();
    EXPECT_TRUE(s.isSearching());
    // Without this wait the second search might start before the first has matched, and the late
    // answer under test would not exist.
    ASSERT_TRUE(gate.reached.tryAcquire(1, 10000)); // matched, its answer held back
    s.searchField()->setText(QStringLiteral("Rahim Uddin 7")); // 7, 70-79: 11 rows
    s.filterVoters();
    ASSERT_TRUE(settled(s));
    ASSERT_EQ(s.filteredCount(), 11);

    // Set up after the newer result is in place, so any signal counted comes from the overtaken
    // match.
    QSignalSpy changed(&s, &VoterListSearch::changed);
    gate.letGo.release();
    // The order matters: first the worker ends, then its posted answer is delivered, and then the
    // checks run. Checking sooner would pass merely because the answer had not arrived.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(s.filteredCount(), 11);
    // The voter named Rahim Uddin 7, whose id is one higher than the number in the name.
    EXPECT_EQ(s.pageVoters().first().id, 8);
    EXPECT_FALSE(s.isSearching());
}

TEST(VoterListSearchPlainWorker, APageTurnWithinThePlainResultMatchesNothingAgain)
{
    VoterListSearch s(fixed(crowd(kWorkerRows, 300)));
    s.filterVoters();
    s.searchField()->blockSignals(true);
    // Serves as a counter here: the held text is empty and the queries below are not, so no match
    // is held back.
    PlainGate gate(s, QString());
    s.searchField()->setText(QStringLiteral("rahim"));
    s.filterVoters();
    ASSERT_TRUE(settled(s));
    ASSERT_EQ(s.pageCount(), 3);
    ASSERT_EQ(gate.matches, 1);

    QSignalSpy turned(&s, &VoterListSearch::pageTurned);
    s.goToNextPage();
    // At once: no search on its way, the new page shown and the scroll asked for.
    EXPECT_FALSE(s.isSearching());
    // The second page starts at id 101, because the 300 Rahims carry the ids 1 to 300 in order.
    EXPECT_EQ(s.pageVoters().first().id, 101);
    EXPECT_EQ(turned.count(), 1);
    s.goToNextPage();
    s.goToPreviousPage();
    EXPECT_EQ(s.pageVoters().first().id, 101);
    // The same query again, the ranked search switched off again, the field cleared back:
    // the kept rows serve.
    s.filterVoters(false);
    // The ranked search does not pass through the plain hook, and it leaves the kept plain rows in
    // place for switching back.
    s.setUseFuzzySearch(true);
    ASSERT_TRUE(settled(s));
    s.setUseFuzzySearch(false);
    EXPECT_EQ(s.filteredCount(), 300);
    // Still the first match: page turns, the repeated query and the way back from the ranked
    // search added none.
    EXPECT_EQ(gate.matches, 1);

    // Another query typed but not yet searched: the page turn searches it.
    s.searchField()->setText(QStringLiteral("rahim uddin 2"));
    s.goToNextPage();
    ASSERT_TRUE(settled(s));
    // The page turn noticed that the field's text differs from the query the kept rows belong to,
    // and matched again. The new result of 111 rows has two pages, so index 1 is valid.
    EXPECT_EQ(gate.matches, 2);
    EXPECT_EQ(s.filteredCount(), 111); // 2, 20-29, 200-299
    EXPECT_EQ(s.currentPage(), 1);

    // Rows read again after a forced reload: matched again.
    s.clearAllVoters();
    // The query has not changed, yet the kept matches belong to rows that were dropped, so the
    // step back reads and matches anew.
    s.goToPreviousPage();
    ASSERT_TRUE(settled(s));
    EXPECT_EQ(gate.matches, 3);
}

TEST(VoterListSearchPlainWorker, GivesWhatTheSynchronousSearchGivesOnTheLargeCentre)
{
    QList<VoterModel> voters;
    for (const auto &item : sample::centreVoters(6101, 5000))
        voters.append(VoterModel::fromJson(item));
    VoterListSearch s(fixed(voters));
    s.filterVoters();
    s.searchField()->blockSignals(true);

    // Mixes letter cases, outer blanks, a double blank inside, Bangla texts and digits, and parts
    // of numbers, so that both ways of searching meet the same odd input.
    const QString queries[] = {
        QStringLiteral("Begum"),        QStringLiteral("RAHIM"),      QStringLiteral("  khatun\t"),
        QStringLiteral("md. rahim"),    QStringLiteral("রহিমা"),        QStringLiteral("পিতা: মোঃ"),
        QStringLiteral("১৯৭"),           QStringLiteral("6101000042"), QStringLiteral("00042"),
        QStringLiteral("a"),            QStringLiteral("zzq"),        QStringLiteral("Rahim  Uddin"),
    };
    for (const QString &query : queries) {
        SCOPED_TRACE(query.toStdString());
        // The search trims the field's text itself, while plainMatches is handed the query
        // directly, so the test trims it here to compare like with like.
        const QList<VoterModel> expected = VoterListSearch::plainMatches(voters, query.trimmed());
        s.searchField()->setText(query);
        s.filterVoters();
        // Makes sure the worker is really used; otherwise the comparison would not cover it.
        EXPECT_TRUE(s.isSearching()); // on the worker
        ASSERT_TRUE(settled(s));
        ASSERT_EQ(s.filteredCount(), expected.size());
        QList<qint64> shown = ids(s.pageVoters());
        // Gathers the ids over all pages. No waiting is needed between turns, since a plain result
        // already found is just cut into pages.
        while (s.canGoForward()) {
            s.goToNextPage();
            shown += ids(s.pageVoters());
        }
        EXPECT_EQ(shown, ids(expected));
    }
}

// ---- rows read on a worker thread -----------------------------------------------------

TEST(VoterListSearchRows, ASearchWaitsForTheRowsAndAForcedReloadDropsRowsReadBefore)
{
    // A source that reads the rows of the moment only when it is let go.
    QSemaphore letGo;
    // Raised on worker threads and read by the test, hence atomic.
    std::atomic<int> reads{0};
    QList<VoterModel> stored = crowd(30, 5);
    QMutex storedLock;
    // RollSource is the kind of source that is read on a worker thread. The count goes up before
    // the wait, so a reading that is still held back is counted too.
    VoterListSearch s(VoterListSearch::RollSource([&] {
        ++reads;
        letGo.acquire();
        QMutexLocker lock(&storedLock);
        return VoterRoll::fromRecords(stored);
    }));
    // Lets every reading go and waits for them: the dropped first reading may still be
    // running when the test ends, and it reads the locals above.
    struct Release {
        // Declared after the search and the locals, so its destructor runs first and the readings
        // end while everything they use still exists.
        QSemaphore &semaphore;
        ~Release()
        {
            semaphore.release(8);
            QThreadPool::globalInstance()->waitForDone();
        }
    } release{letGo};

    s.searchField()->blockSignals(true);
    s.searchField()->setText(QStringLiteral("rahim"));
    s.filterVoters();
    EXPECT_TRUE(s.isSearching());
    // There are no rows yet, so the search can only be pending: it waits for the reading instead
    // of showing an empty result as final.
    EXPECT_TRUE(s.pageVoters().isEmpty());
    // The rows change (a refresh replaced them) while the first reading is on its way.
    {
        // A worker may copy the list at the same moment, so the change is made under the lock that
        // the source takes.
        QMutexLocker lock(&storedLock);
        stored = crowd(40, 12);
    }
    s.clearAllVoters();
    // Two permits, one for each reading, so neither stays blocked when waitForDone is called
    // below.
    letGo.release(2);
    ASSERT_TRUE(settled(s));
    // The first reading may start on its thread only now: it ends, and what it read is dropped.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(s.filteredCount(), 12); // the rows of the second reading
    ASSERT_TRUE(s.roll());
    EXPECT_EQ(s.roll()->size(), 40);

    // Kept now: later searches read nothing.
    s.searchField()->setText(QString());
    s.filterVoters();
    // With the rows kept, the empty query is answered within the call.
    EXPECT_FALSE(s.isSearching());
    EXPECT_EQ(s.filteredCount(), 40);
    EXPECT_EQ(reads, 2);
}

TEST(VoterListSearchRows, AnAnswerLandingAfterAForcedReloadDroppedTheRowsPagesTheRowsItWasFoundIn)
{
    for (const bool ranked : {false, true}) {
        SCOPED_TRACE(ranked ? "ranked" : "plain");
        VoterListSearch s(fixed(crowd(kWorkerRows, 300)));
        s.filterVoters();
        s.searchField()->blockSignals(true);
        s.searchField()->setText(QStringLiteral("Rahim Uddin"));
        // Setting the switch starts the search even when the value is false already, so this line
        // begins both the plain and the ranked round.
        s.setUseFuzzySearch(ranked);
        ASSERT_TRUE(s.isSearching());
        // The answer can only come through the event loop: the rows go before it lands.
        s.clearAllVoters();
        ASSERT_TRUE(settled(s));
        // The rows were dropped before the answer came, so the answer must bring along the rows it
        // was found in. Looking them up in the search's own list would find nothing.
        ASSERT_EQ(s.pageVoters().size(), 100);
        EXPECT_TRUE(s.pageVoters().first().name->startsWith(QStringLiteral("Rahim Uddin")));
    }
}

// ---- the order of a centre ------------------------------------------------------------

TEST(VoterListSearchOrder, TheLargeSampleCentreListsInSerialOrderPageByPage)
{
    TestEnv env;
    auto database = std::make_shared<VoterDatabase>(QDir(Paths::documents()).filePath(QStringLiteral("center_6101.sqlite")));
    std::vector<VoterModel> rows;
    // The sample rows go through text and the loader's recordOf before they are stored, so the
    // database holds records in the form the loader makes.
    for (const auto &item : sample::centreVoters(6101, 5000))
        rows.push_back(VoterListLoader::recordOf(nlohmann::json::parse(item.dump()), 6101));
    database->insertVotersBatch(rows);

    VoterListSearch search(VoterListSearch::databaseSource(database, QStringLiteral("6101")));
    search.filterVoters();
    EXPECT_TRUE(search.isSearching()); // the rows are read on a worker thread
    ASSERT_TRUE(settled(search));
    // Takes the first three serial numbers of the page shown; the page must hold at least three
    // rows.
    auto firstSerials = [&] {
        QStringList out;
        for (int i = 0; i < 3; ++i)
            out << search.pageVoters().at(i).serialNo.value_or(QString());
        return out;
    };
    ASSERT_EQ(search.filteredCount(), 5000);
    // Serial numbers are texts, and sorting them as texts would give 1, 10, 100. The expected
    // order is that of their values.
    EXPECT_EQ(firstSerials(), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(search.pageVoters().last().serialNo, QStringLiteral("100"));
    search.goToNextPage();
    EXPECT_EQ(firstSerials(), (QStringList{"101", "102", "103"}));
    // A plain search keeps the same order.
    search.searchField()->setText(QStringLiteral("রহিমা"));
    search.filterVoters();
    ASSERT_TRUE(settled(search));
    // The comparison below reads rows 0 and 1, so an emptier page has to end the test here.
    ASSERT_GT(search.pageVoters().size(), 2);
    // Compared as numbers, because as texts 99 would come after 100.
    EXPECT_LT(search.pageVoters().at(0).serialNo->toInt(), search.pageVoters().at(1).serialNo->toInt());
}
