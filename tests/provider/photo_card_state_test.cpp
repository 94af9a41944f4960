/*
 * Steps a PhotoCardState through loading a voter record, finding the candidate of the voter's
 * seat, turning the card, and exporting or sharing its face. Each test builds a state with open(),
 * brings it to the end of loading with load(), then acts on it and reads its getters, the recorded
 * alerts and snack bars, the requests the service received and the files written. Pauses and the
 * flip move only when delay or clock is advanced, while service replies arrive in real time and
 * need waitUntil. The fixture's current ScreenStack and its pushed screen must exist before a
 * state is opened.
 */
#include "provider/photo_card_state.h"

#include "candidate_sample.h"
#include "config/settings.h"
#include "platform/paths.h"
#include "platform/share_sheet.h"
#include "service/candidate_sheet.h"
#include "service/feedback.h"
#include "service/local_function.h"
#include "service/local_save.h"
#include "service/navigation.h"
#include "service/photo_card_exporter.h"
#include "support/animation_clock.h"
#include "support/manual_delay.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// The same digits stand in the request paths the tests look for, such as /api/voter/501100001 and
// the photo path in record(), so a change here has to be made there too.
constexpr qint64 kVoterId = 501100001; // centre 5011, serial 1

// Gives the first sample seat whose party is TKV when leadParty is true, and the first of another
// party when it is false. The reference points into the sample list, so seats() has to keep that
// list alive after the call.
const candidate_sample::Seat &seatWhere(bool leadParty)
{
    for (const auto &s : candidate_sample::seats())
        if ((s.party == "TKV") == leadParty)
            return s;
    // Reached when no seat is of the wanted kind: the caller then gets the first seat whatever its
    // party, and the list must not be empty.
    return candidate_sample::seats().front();
}

// A complete record to hand over without a request. The seat arguments steer the candidate lookup:
// an id of 999 with an empty name matches no sheet row. The voter number and the name end up in
// the exported file's name, so the download tests repeat both.
VoterDetailModel record(const QString &seatId, const QString &seatName)
{
    VoterDetailModel v;
    v.id = kVoterId;
    v.voterNo = QStringLiteral("725011000001");
    v.serialNo = QStringLiteral("1");
    v.nameBn = QStringLiteral("রহিমা খাতুন");
    v.fatherBn = QStringLiteral("আব্দুল করিম");
    v.constituencyId = seatId;
    v.constituencyName = seatName;
    v.voteCenterName = QStringLiteral("রানীখং উচ্চ বিদ্যালয়");
    v.imageUrl = QStringLiteral("/files/voters/photo/501100001.png");
    return v;
}

// Shared by the tests below, with one state at a time. RecordingFeedback collects messages over
// the whole test, so a test that counts them per step has to clear them itself.
class PhotoCardStateTest : public ::testing::Test
{
protected:
    PhotoCardStateTest()
    {
        env.startService();
        ScreenStack::setCurrent(&stack);
        screen = new QObject;
        stack.push(screen);
    }
    ~PhotoCardStateTest() override
    {
        // The state goes first, while the stack it was opened on is still current and the
        // recorders it may report to still exist.
        state.reset();
        if (ScreenStack::current() == &stack)
            ScreenStack::setCurrent(nullptr);
    }

    // Assigning the new state destroys the one before, so a reference from an earlier open() must
    // not be used after the next call.
    PhotoCardState &open(std::optional<qint64> id, std::optional<VoterDetailModel> voter)
    {
        state = std::make_unique<PhotoCardState>(id, std::move(voter));
        state->setContext(screen);
        return *state;
    }
    // Loads the card to its end (the pause for a handed-over record included).
    bool load()
    {
        state->loadVoterData();
        delay.advance(1600);
        // isLoading also turns false when loading fails, so true means only that loading ended.
        // The pictures may still be on their way, which is why tests that need them wait again. A
        // timeout gives false.
        return waitUntil([this] { return !state->isLoading(); });
    }
    QStringList messages() const
    {
        QStringList out;
        for (const SnackBarRequest &r : feedback.snackBars)
            out << r.shownText();
        return out;
    }

    // Members are destroyed in reverse order, so env, with the service, outlives everything
    // declared after it.
    TestEnv env;
    ManualDelay delay;
    AnimationClock clock;
    RecordingFeedback feedback;
    RecordingShareSheet sheet;
    ScreenStack stack;
    QObject *screen;
    std::unique_ptr<PhotoCardState> state;
};

} // namespace

TEST_F(PhotoCardStateTest, LoadsTheRecordByIdAndTheSeatsCandidate)
{
    PhotoCardState &s = open(kVoterId, std::nullopt);
    EXPECT_TRUE(s.isLoading());
    EXPECT_FALSE(s.isCardShown());
    ASSERT_TRUE(load());
    ASSERT_TRUE(s.voter().has_value());
    EXPECT_EQ(s.voter()->id, kVoterId);
    EXPECT_TRUE(s.isCardShown());
    EXPECT_TRUE(feedback.alerts.empty());

    // The first sheet row that has the voter's seat number or seat name.
    const candidate_sample::Seat *expected = nullptr;
    // Row order matters: a seat can match by number or by name, and the first match in the sheet
    // wins, so the expected seat is searched for in the same way and not by number alone.
    for (const auto &seat : candidate_sample::seats()) {
        if (QString::number(seat.number) == *s.voter()->constituencyId
            || normalizeBengali(QString::fromStdString(seat.nameBn)) == normalizeBengali(*s.voter()->constituencyName)) {
            expected = &seat;
            break;
        }
    }
    ASSERT_NE(expected, nullptr);
    const auto &seat = *expected;
    ASSERT_TRUE(s.candidate().has_value());
    EXPECT_EQ(s.candidate()->constituency, QString::number(seat.number));
    EXPECT_EQ(s.candidateName(), QString::fromStdString(seat.candidateBn));
    EXPECT_EQ(s.partyLogo(), getPartyImage(QString::fromStdString(seat.party)));
    EXPECT_EQ(s.partyMarka(), getPartyMarka(QString::fromStdString(seat.party)));
    // The address is compared in its fully percent-encoded form because the Bengali seat name is
    // part of it.
    EXPECT_EQ(s.candidatePhotoUrl(),
              candidatePhotoUrl(QString::fromStdString(seat.nameBn)).toString(QUrl::FullyEncoded));
    EXPECT_TRUE(s.candidatePhotoUrl()->startsWith(Settings::instance().candidateFolderUrl()));

    // Both pictures arrive and go into the faces.
    ASSERT_TRUE(waitUntil([&] { return !s.content().candidatePhoto.isNull() && !s.content().voterImage.isNull(); }));
    EXPECT_EQ(s.content().candidatePhoto.size(), QSize(400, 400));
}

TEST_F(PhotoCardStateTest, WhatTheCardAsksFor)
{
    // Stored before loading starts, so that the requests can carry it.
    LocalSave::set(QStringLiteral("accessToken"), QStringLiteral("tok-card-1"));
    PhotoCardState &s = open(kVoterId, std::nullopt);
    ASSERT_TRUE(load());
    ASSERT_TRUE(waitUntil([&] { return !s.content().candidatePhoto.isNull() && !s.content().voterImage.isNull(); }));

    // The record and the voter's picture come from the service, with the token.
    const auto recordReads = env.service->requestsTo("/api/voter/501100001");
    ASSERT_EQ(recordReads.size(), 1u);
    EXPECT_EQ(recordReads[0].method, "GET");
    EXPECT_EQ(recordReads[0].header("Authorization"), "Bearer tok-card-1");
    const auto picture = env.service->requestsTo("/files/voters/photo/501100001.png");
    ASSERT_EQ(picture.size(), 1u);
    EXPECT_EQ(picture[0].header("Authorization"), "Bearer tok-card-1");
    // The sheet is read with no header of the program's own.
    const auto sheetReads = env.service->requestsTo("/sheet/candidates.csv");
    ASSERT_EQ(sheetReads.size(), 1u);
    EXPECT_EQ(sheetReads[0].header("Authorization"), "");

    // A record whose picture address names another host still asks the service.
    env.service->clearRequests();
    // Seat 999 has no candidate, which leaves the voter's picture as the only image of interest
    // here.
    VoterDetailModel v = record(QStringLiteral("999"), QString());
    // An address that starts with two slashes normally means another host. The path expected below
    // shows that it is taken as a plain path on the service, with the host name as its first
    // folder.
    v.imageUrl = QStringLiteral("//evil.example/files/voters/photo/501100001.png");
    PhotoCardState &other = open(kVoterId, v);
    ASSERT_TRUE(load());
    waitUntil([&] { return !env.service->requestsTo("/evil.example/files/voters/photo/501100001.png").empty(); }, 3000);
    EXPECT_EQ(env.service->requestsTo("/evil.example/files/voters/photo/501100001.png").size(), 1u);
    EXPECT_TRUE(other.content().voterImage.isNull()) << "no such file on the service";
}

TEST_F(PhotoCardStateTest, AHandedOverRecordWaitsForTheAnimation)
{
    const auto &seat = seatWhere(true);
    PhotoCardState &s = open(kVoterId, record(QString::number(seat.number), QString()));
    s.loadVoterData();
    // The pause is 1600 ms: at 1599 nothing has been taken over, and one more millisecond hands
    // the record in at once, without a wait. Only the candidate lookup then needs the service.
    delay.advance(1599);
    EXPECT_TRUE(s.isLoading());
    EXPECT_FALSE(s.voter().has_value());
    delay.advance(1);
    EXPECT_TRUE(s.voter().has_value());
    EXPECT_TRUE(s.isLoading()) << "the card waits for the candidate lookup";
    ASSERT_TRUE(waitUntil([&] { return !s.isLoading(); }));
    EXPECT_EQ(s.candidate()->party, QStringLiteral("TKV"));
}

TEST_F(PhotoCardStateTest, ARecordThatCannotBeLoaded)
{
    struct Case {
        const char *name;
        std::optional<qint64> id;
    } cases[] = {{"unknown id", 999}, {"no id and no record", std::nullopt}};
    // Both cases end in the same way: loading stops, so load() succeeds, no voter is set and
    // exactly one alert is raised. Alerts are cleared per case to keep that count at one.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        feedback.alerts.clear();
        PhotoCardState &s = open(c.id, std::nullopt);
        ASSERT_TRUE(load());
        EXPECT_FALSE(s.voter().has_value());
        EXPECT_FALSE(s.isCardShown()) << "the screen keeps its animation";
        ASSERT_EQ(feedback.alerts.size(), 1u);
        EXPECT_EQ(feedback.alerts[0].text, QStringLiteral("ভোটার তথ্য লোড করতে সমস্যা হয়েছে।"));
        EXPECT_EQ(feedback.alerts[0].title, QStringLiteral("দুঃখিত"));
    }
}

TEST_F(PhotoCardStateTest, CandidateLookupOutcomes)
{
    const auto &partner = seatWhere(false);
    const QString partnerName = QString::fromStdString(partner.nameBn);
    // The second row uses seat id 0 so that only the name can match, once its surrounding blanks
    // are ignored. The last row repeats the seat of the first, which did match, so the failing
    // sheet is the sole reason it finds no candidate.
    struct Case {
        const char *name;
        QString seatId;
        QString seatName;
        bool sheetFails;
        std::optional<QString> party; // none: no candidate
    } cases[] = {
        {"by number", QString::number(partner.number), QString(), false, QString::fromStdString(partner.party)},
        {"by name with extra blanks", QStringLiteral("0"), QStringLiteral("  ") + partnerName + QStringLiteral(" "), false,
         QString::fromStdString(partner.party)},
        {"no such seat", QStringLiteral("999"), QStringLiteral("কোথাও-১"), false, std::nullopt},
        {"sheet unavailable", QString::number(partner.number), QString(), true, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set on each pass, with None lifting a failure, before the state is opened and reads the
        // sheet.
        env.service->setFailure("/sheet/", c.sheetFails ? TestService::Failure::NotFound : TestService::Failure::None);
        PhotoCardState &s = open(kVoterId, record(c.seatId, c.seatName));
        ASSERT_TRUE(load());
        EXPECT_TRUE(s.isCardShown());
        if (!c.party) {
            EXPECT_FALSE(s.candidate().has_value());
            EXPECT_FALSE(s.candidateName().has_value());
            EXPECT_FALSE(s.candidatePhotoUrl().has_value());
            EXPECT_FALSE(s.partyMarka().has_value());
            continue;
        }
        ASSERT_TRUE(s.candidate().has_value());
        EXPECT_EQ(s.candidate()->party, c.party);
        EXPECT_EQ(s.partyMarka(), getPartyMarka(*c.party));
        EXPECT_TRUE(s.candidatePhotoUrl().has_value());
    }
    // A missing candidate is no error for the user: the card is shown without one and nothing is
    // said.
    EXPECT_TRUE(feedback.alerts.empty());
    EXPECT_TRUE(feedback.snackBars.empty());
}

TEST_F(PhotoCardStateTest, DownloadExportsTheFaceOnScreen)
{
    PhotoCardState &s = open(kVoterId, record(QString::number(seatWhere(true).number), QString()));
    ASSERT_TRUE(load());
    const QString path =
        QDir(Paths::downloads()).filePath(QStringLiteral("voter_card_725011000001_রহিমা খাতুন.png"));

    // The export starts after a pause of 100 ms, and isProcessing covers that pause.
    s.downloadPhotoCard();
    EXPECT_TRUE(s.isProcessing());
    delay.advance(100);
    EXPECT_FALSE(s.isProcessing());
    // The picture's size tells which face was written: 1800 by 1800 for the front, 1800 by 2025
    // for the back.
    EXPECT_EQ(QImage(path).size(), QSize(1800, 1800));
    EXPECT_EQ(messages(), QStringList({QStringLiteral("সংরক্ষিত: ") + path,
                                       QStringLiteral("ভোটার কার্ড ডাউনলোড সফল হয়েছে")}));

    s.toggleVoterSlip();
    clock.advance(700);
    EXPECT_EQ(s.shownFace(), PhotoCardFace::back);
    // The file name does not depend on the face, so this export replaces the front's picture at
    // the same path.
    s.downloadPhotoCard();
    delay.advance(100);
    EXPECT_EQ(QImage(path).size(), QSize(1800, 2025));

    // No Downloads folder: its message and no success.
    feedback.snackBars.clear();
    Paths::setDownloadsMissing(true);
    s.downloadPhotoCard();
    delay.advance(100);
    EXPECT_EQ(messages(), QStringList({QStringLiteral("ডাউনলোড ডিরেক্টরি খুঁজে পাওয়া যায়নি")}));
    EXPECT_FALSE(s.isProcessing());
}

TEST_F(PhotoCardStateTest, ANameFromTheServiceCannotLeaveDownloads)
{
    VoterDetailModel v = record(QStringLiteral("999"), QString());
    // Each slash becomes an underscore and the dots stay, so "../../x" turns into ".._.._x": one
    // file name inside Downloads and no longer a path.
    v.nameBn = QStringLiteral("../../x");
    PhotoCardState &s = open(kVoterId, v);
    ASSERT_TRUE(load());
    s.downloadPhotoCard();
    delay.advance(100);
    const QString expected = QDir(Paths::downloads()).filePath(QStringLiteral("voter_card_725011000001_.._.._x.png"));
    EXPECT_TRUE(QFile::exists(expected));
    EXPECT_EQ(messages().value(0), QStringLiteral("সংরক্ষিত: ") + expected);
}

TEST_F(PhotoCardStateTest, ShareRunsOnceAtATime)
{
    // Keeps the sheet open until finish(), so the state stays in its processing phase while the
    // second tap is tried.
    sheet.holdOpen = true;
    PhotoCardState &s = open(kVoterId, record(QStringLiteral("999"), QString()));
    ASSERT_TRUE(load());
    s.sharePhotoCard();
    delay.advance(100);
    ASSERT_EQ(sheet.requests.size(), 1u);
    EXPECT_EQ(sheet.requests[0].text, QStringLiteral("আমার ভোটার তথ্য - রহিমা খাতুন"));
    EXPECT_EQ(QImage(sheet.requests[0].filePath).size(), QSize(1800, 1800));

    // A second tap, or a download, while the sheet is open does nothing.
    s.sharePhotoCard();
    s.downloadPhotoCard();
    delay.advance(100);
    EXPECT_EQ(sheet.requests.size(), 1u);
    EXPECT_TRUE(QDir(Paths::downloads()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(s.isProcessing());

    sheet.finish();
    EXPECT_FALSE(s.isProcessing());
    EXPECT_EQ(messages(), QStringList({QStringLiteral("ভোটার কার্ড শেয়ার করুন")}));
    // The shared picture is a temporary file. It outlives the sheet for a while and is gone once
    // 5000 ms have passed.
    delay.advance(5000);
    EXPECT_FALSE(QFile::exists(sheet.requests[0].filePath));
}

TEST_F(PhotoCardStateTest, SharingWhileTheCardTurnsTowardsTheBack)
{
    PhotoCardState &s = open(kVoterId, record(QStringLiteral("999"), QString()));
    ASSERT_TRUE(load());
    s.toggleVoterSlip();
    // At 200 ms the turn is still on its front half, so shownFace says front, yet a picture cannot
    // be made during the turn: the share ends with a message and the sheet is not opened.
    clock.advance(200);
    EXPECT_EQ(s.shownFace(), PhotoCardFace::front);
    s.sharePhotoCard();
    delay.advance(100);
    EXPECT_TRUE(sheet.requests.empty());
    EXPECT_EQ(messages(), QStringList({QStringLiteral("ছবি তৈরি করতে ব্যর্থ হয়েছে")}));
    EXPECT_FALSE(s.isProcessing());

    // Turning back halfway returns in the time it has come.
    clock.advance(100);
    s.toggleVoterSlip();
    // The turn had run 300 ms, so 400 ms are more than enough to bring the value back to exactly
    // 0.
    clock.advance(400);
    EXPECT_EQ(s.flipValue(), 0);
    EXPECT_EQ(s.shownFace(), PhotoCardFace::front);
}

TEST_F(PhotoCardStateTest, FileNameFallbacks)
{
    // Fixes the milliseconds that replace a missing voter number in the file name.
    Clock::setNow(QDateTime::fromMSecsSinceEpoch(1767225600123));
    VoterDetailModel v = record(QStringLiteral("999"), QString());
    v.voterNo.reset();
    v.nameBn.reset();
    PhotoCardState &s = open(kVoterId, v);
    // No record has been taken over yet, so the fallbacks apply before loading too. After loading
    // they apply because the record has neither number nor name.
    EXPECT_EQ(s.fileName(), QStringLiteral("voter_card_1767225600123_ভোটার"));
    ASSERT_TRUE(load());
    EXPECT_EQ(s.fileName(), QStringLiteral("voter_card_1767225600123_ভোটার"));
    sheet.holdOpen = false;
    s.sharePhotoCard();
    delay.advance(100);
    ASSERT_EQ(sheet.requests.size(), 1u);
    // Unlike the file name, the shared text has no replacement word for a missing name and simply
    // ends after the dash.
    EXPECT_EQ(sheet.requests[0].text, QStringLiteral("আমার ভোটার তথ্য - "));
    EXPECT_TRUE(sheet.requests[0].filePath.endsWith(QStringLiteral("/voter_card_1767225600123_ভোটার.png")));
}
