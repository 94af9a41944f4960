/*
 * Checks the figures of a candidate's page and the loading of the seat result behind them. The
 * first tests call plain lookups and a summary with hand-made results: a party text picks a vote
 * count and a full name, and the votes and votes cast become Bengali texts and a bar value. The
 * others build the state against a local test service; construction starts the request when a seat
 * id is given, and the loading flag falls once it ends with or without a result. Alerts and log
 * lines are recorded to tell a failed download from an empty one.
 */
#include "provider/candidate_details_state.h"

#include "../api/api_test_support.h"
#include "provider/app_root.h"
#include "provider/provider_result.h"
#include "result_sample.h"
#include "service/print.h"
#include "support/wait.h"

#include <gtest/gtest.h>

using nlohmann::json;

TEST(CandidatePartyLookups, VoteCountForEveryPartyOfTheRecordIgnoringCase)
{
    // Each party gets a different count, so a lookup that reads a neighbouring field cannot pass
    // by chance.
    ResultModel r;
    r.bnp = 11;
    r.gop = 12;
    r.gf = 13;
    r.cpb = 14;
    r.indp1 = 15;
    r.jpJp = 16;
    r.jp = 17;
    r.gp = 18;
    const struct {
        const char *party;
        qint64 votes;
    } cases[] = {
        {"BNP", 11}, {"bnp", 11}, {"Bnp", 11}, {"GOP", 12},
        // Beyond the first fifteen counts: every party of the record has its votes.
        {"GF", 13}, {"cpb", 14}, {"INDP1", 15}, {"JP-JP", 16}, {"jp-jp", 16}, {"JP", 17}, {"GP", 18},
        // Whole-text matches only, nothing trimmed.
        {" BNP", 0}, {"BNP ", 0}, {"", 0}, {"JPJP", 0}, {"XYZ", 0}, {"TKV", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(getPartyVoteCount(r, QString::fromUtf8(c.party)), c.votes) << c.party;
}

// An unknown party comes back exactly as given, with its spaces and letter case, so the page has
// the given text to show instead of a blank for an unlisted party.
TEST(CandidatePartyLookups, PartyLineIsTheFullNameOrTheTextItself)
{
    // The row's "full_name", the initial's letter case ignored.
    EXPECT_EQ(getPartyFullName(QStringLiteral("TKV")), QStringLiteral("Norvelin"));
    EXPECT_EQ(getPartyFullName(QStringLiteral("tkv")), QStringLiteral("Norvelin"));
    const struct {
        const char *party;
    } unchanged[] = {{" BNP"}, {"BNP "}, {""}, {"xyz"}, {"JP-"}};
    for (const auto &c : unchanged)
        EXPECT_EQ(getPartyFullName(QString::fromUtf8(c.party)), QString::fromUtf8(c.party)) << c.party;
    // "JP" finds its own row, never "JP-JP".
    EXPECT_NE(getPartyFullName(QStringLiteral("JP")), getPartyFullName(QStringLiteral("JP-JP")));
}

// The share is votes / cast with two decimals: 1234567 / 2345678 = 0.52632, shown as 52.63%. Votes
// and cast are grouped the South Asian way (12,34,567) but centre counts are not (1234). With
// nothing cast the share is 0 instead of a division by zero, missing centre counts read as 0, and
// 150 votes of 120 give 125% and a bar value of 1.25 that is not capped.
TEST(CandidateSeatSummary, FormatsTheRowsAndTheBar)
{
    const struct {
        qint64 votes, cast;
        std::optional<qint64> centres, submitted;
        const char *votesText, *shareText, *castText, *centresText, *submittedText;
        double progress;
    } cases[] = {
        {1234567, 2345678, 1234, 99, "১২,৩৪,৫৬৭", "৫২.৬৩%", "২৩,৪৫,৬৭৮", "১২৩৪", "৯৯", 0.5263},
        {512, 1000, 10, 10, "৫১২", "৫১.২০%", "১,০০০", "১০", "১০", 0.512},
        {1, 3, 0, 0, "১", "৩৩.৩৩%", "৩", "০", "০", 0.3333},
        {2, 3, 0, 0, "২", "৬৬.৬৭%", "৩", "০", "০", 0.6667},
        {150, 120, 0, 0, "১৫০", "১২৫.০০%", "১২০", "০", "০", 1.25},
        {7, 0, std::nullopt, std::nullopt, "৭", "০.০০%", "০", "০", "০", 0},
    };
    for (const auto &c : cases) {
        ResultModel r;
        r.bnp = c.votes;
        r.castingNum = c.cast;
        r.totalCenter = c.centres;
        r.totalSubmitted = c.submitted;
        const CandidateSeatSummary s = CandidateSeatSummary::of(r, QStringLiteral("bnp"));
        EXPECT_EQ(s.votesLabel, QStringLiteral("bnp এর ভোট"));
        EXPECT_EQ(s.votesText, QString::fromUtf8(c.votesText)) << c.votes;
        EXPECT_EQ(s.shareText, QString::fromUtf8(c.shareText)) << c.votes;
        EXPECT_EQ(s.castText, QString::fromUtf8(c.castText)) << c.votes;
        EXPECT_EQ(s.centersText, QString::fromUtf8(c.centresText)) << c.votes;
        EXPECT_EQ(s.submittedText, QString::fromUtf8(c.submittedText)) << c.votes;
        // The expected values have four decimals, so 1/3 against 0.3333 is off by about 0.00003
        // and needs this tolerance.
        EXPECT_NEAR(s.progress, c.progress, 1e-4) << c.votes;
    }
}

namespace {

class CandidateDetailsLoad : public ApiTest
{
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        AppRoot::reset();
        AppRoot::registerProvider<ProviderResult>();
        service();
        // The sink captures the fixture, so TearDown has to remove it before `lines` is destroyed.
        Print::setSink([this](Print::Channel, const QString &line) { lines << line; });
    }
    void TearDown() override
    {
        Print::setSink({});
        AppRoot::reset();
        ApiTest::TearDown();
    }
    size_t seatRequests() { return service().requestsTo("/api/result/constituency/7").size(); }

    QStringList lines;
};

} // namespace

TEST_F(CandidateDetailsLoad, WithoutASeatIdNothingIsLoaded)
{
    CandidateDetailsState state(QStringLiteral("রফিক"), QStringLiteral("ঢাকা-১"), QStringLiteral("BNP"), std::nullopt,
                                &screen);
    EXPECT_FALSE(state.isLoading());
    EXPECT_FALSE(state.hasResultSection());
    // The condition cannot come true, so this simply lets 200 ms pass, giving a request sent by
    // mistake time to reach the service.
    waitUntil([] { return false; }, 200);
    EXPECT_TRUE(service().requests().empty());
}

TEST_F(CandidateDetailsLoad, ASeatIdLoadsFromTheFirstMomentAndKeepsTheSeatResult)
{
    CandidateDetailsState state(QStringLiteral("রফিক"), QStringLiteral("ঢাকা-১"), QStringLiteral("BNP"),
                                QStringLiteral("7"), &screen);
    // Checked right after construction: loading has to be set before the first reply, or the page
    // would briefly look as if there were no result.
    EXPECT_TRUE(state.isLoading());
    ASSERT_TRUE(waitUntil([&] { return !state.isLoading(); }, 10000));
    ASSERT_TRUE(state.constituencyResult().has_value());
    EXPECT_EQ(seatRequests(), 1u);
    EXPECT_GT(state.constituencyResult()->castingNum, 0);
    EXPECT_TRUE(feedback.alerts.empty());
}

TEST_F(CandidateDetailsLoad, FailuresEndWithoutAResult)
{
    // Both cases end without a result, but just the failed download alerts the user and writes a
    // log line. A valid reply whose three lists are empty means there is nothing to show yet,
    // which is no error.
    const struct {
        const char *what;
        std::function<void()> arrange;
        bool alert;
        bool logged;
    } cases[] = {
        {"download fails", [&] { service().setFailure("/api/result/", TestService::Failure::ServerError); }, true, true},
        {"no centre rows",
         [&] {
             result_sample::setReply(service(), "/api/result/constituency/7",
                                     json{{"districtResult", json::array()}, {"upazillaResult", json::array()},
                                          {"centerResult", json::array()}}
                                         .dump());
         },
         false, false},
    };
    for (const auto &c : cases) {
        // Cleared for each case, so the alerts and log lines counted below belong to this case
        // alone.
        feedback.alerts.clear();
        lines.clear();
        c.arrange();
        CandidateDetailsState state(QStringLiteral("রফিক"), QStringLiteral("ঢাকা-১"), QStringLiteral("BNP"),
                                    QStringLiteral("7"), &screen);
        ASSERT_TRUE(waitUntil([&] { return !state.isLoading(); }, 10000)) << c.what;
        EXPECT_FALSE(state.constituencyResult().has_value()) << c.what;
        EXPECT_EQ(feedback.alerts.size(), c.alert ? 1u : 0u) << c.what;
        bool logged = false;
        for (const QString &l : lines)
            logged = logged || l.startsWith(CandidateDetailsState::failureLogPrefix);
        EXPECT_EQ(logged, c.logged) << c.what;
        // The failure covers the whole result path and would otherwise also hit the next case,
        // which needs its own reply to get through.
        service().clearFailures();
    }
}

TEST_F(CandidateDetailsLoad, AStateGoneBeforeTheReplyIsLeftAlone)
{
    // The headers are held back for 300 ms, which leaves time to delete the page while the request
    // is still under way.
    service().setFailure("/api/result/", TestService::Failure::SlowHeaders, 300);
    auto *page = new QObject;
    auto *state = new CandidateDetailsState(QStringLiteral("রফিক"), QStringLiteral("ঢাকা-১"), QStringLiteral("BNP"),
                                            QStringLiteral("7"), page, page);
    delete page; // the screen closes while the reply is on its way
    (void)state;
    // 800 ms is well past the 300 ms delay, so the reply comes in during this wait and would reach
    // the deleted state if it were still connected.
    waitUntil([] { return false; }, 800);
    EXPECT_TRUE(feedback.alerts.empty());
}
