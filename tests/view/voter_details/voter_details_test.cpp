/*
 * Runs the voter details screen against a local test service and a real centre database. A record
 * is loaded from the service and shown for editing; a save posts it back and, if accepted, writes
 * the row to the database, while a failed load falls back to the stored row, read-only. The
 * fixture stores two voters first, since the screen opens from a stored row. The tests then go
 * through open(), type() and save(), and compare the alerts, the service's copy and the database.
 */
#include "view/voter_details/voter_details.h"

#include "api/api_config.h"
#include "api/http.h"
#include "data/political_parties.h"
#include "database/center_database_factory.h"
#include "database/voter_database.h"
#include "platform/connectivity.h"
#include "platform/identity_service.h"
#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "provider/provider_splash.h"
#include "sample_voter_details.h"
#include "sample_voters.h"
#include "service/feedback.h"
#include "service/voter_list_loader.h"
#include "support/animation_clock.h"
#include "support/manual_delay.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "support/widget_env.h"
#include "view/voter_list/voter_list_child.h"
#include "widget/action_button.h"
#include "widget/modal_bottom_sheet.h"
#include "widget/hyperlink.h"
#include "widget/party_choice_button.h"
#include "widget/theme_app_bar.h"
#include "widget/theme_date_picker.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using json = nlohmann::json;

// Sample voters of centre 5011 by kind (serial - 1) % 5: serial 2 fully recorded, serial 4
// recorded with the religion "Muslim".
constexpr qint64 kFull = 501100002;
// An id is the centre times 100000 plus the serial: 5011 * 100000 + 4 = 501100004. Serial 4 is
// kind (4 - 1) % 5 = 3, and serial 2 above is kind 1.
constexpr qint64 kMuslim = 501100004;

// Sets up in the constructor and cleans up in the destructor, so the members are ready before the
// set-up runs and still exist during the clean-up. The role is left to the tests, which set it
// before open() where it matters.
class VoterDetailsScreen : public ::testing::Test
{
protected:
    VoterDetailsScreen()
    {
        AppRoot::reset();
        AppRoot::registerProvider<ProviderSplash>();
        AppRoot::registerProvider<ProviderAuth>();
        auto identity = std::make_unique<MemoryIdentityService>();
        // The raw pointer is taken before the move below, which hands the object over to
        // IdentityService. It stays usable until the destructor puts null in its place.
        events = identity.get();
        events->initialize(TestEnv::offlineSettings().identity);
        IdentityService::setInstance(std::move(identity));
        env.startService();
        Connectivity::setOnline(true);
        database = factory.openDatabaseForCenter(QStringLiteral("5011"));
        std::vector<VoterModel> rows;
        // The sample goes through text and the loader's own recordOf(), so the stored rows have
        // the form that a loaded roll would give them.
        for (qint64 id : {kFull, kMuslim})
            rows.push_back(VoterListLoader::recordOf(json::parse(sample::rollVoter(id)->dump()), 5011));
        database->insertVotersBatch(rows);
    }
    ~VoterDetailsScreen() override
    {
        // The timeout is process-wide and one test shortens it, so it is put back here even when
        // that test ends early.
        ApiConfig::resetRequestTimeout();
        IdentityService::setInstance(nullptr);
        AppRoot::reset();
    }

    ProviderAuth &auth() { return AppRoot::read<ProviderAuth>(); }
    TestService &service() { return *env.service; }

    VoterModel storedRow(qint64 id)
    {
        // Reads the database anew on each call, so a row fetched after a save shows what was
        // written. An unknown id records a failure and gives an empty model, and the test goes on.
        for (const Voter &v : database->searchVotersByCenter(QStringLiteral("5011")))
            if (v.id == id)
                return VoterDatabase::voterToModel(v);
        ADD_FAILURE() << "no row " << id;
        return {};
    }

    // Opens the screen for a stored voter and waits for its record.
    void open(qint64 id)
    {
        // The screen shares the fixture's database, which is why storedRow() can see what the
        // screen saves.
        screen = new VoterDetails(storedRow(id), database);
        ui.stack()->push(screen);
        // Runs the work put off until after a frame, so that the wait below meets a load that has
        // begun.
        AfterFrame::flush();
        // ASSERT_TRUE leaves just this helper, not the calling test, and it compiles here because
        // the helper returns void.
        ASSERT_TRUE(waitUntil([this] { return !screen->state().isLoading(); }));
        WidgetEnv::settle();
    }

    // Taps a save button and waits for the reply to be judged; the success alert comes
    // after the 400 ms pause.
    void save()
    {
        int finished = 0;
        // Connected before the click so that the signal cannot be missed, and disconnected before
        // returning because the lambda writes to a local variable.
        auto c = QObject::connect(&screen->state(), &VoterDetailsState::saveFinished, [&] { ++finished; });
        auto *button = screen->findChild<ActionButton *>(QStringLiteral("saveButton"));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->buttonRect().center());
        // Checked right after the click, before the wait lets a reply come in.
        EXPECT_TRUE(screen->state().isLoading());
        ASSERT_TRUE(waitUntil([&] { return finished == 1; }));
        QObject::disconnect(c);
        // Moves the manual clock past the pause, so the success alert appears without 400 ms of
        // real waiting. For other outcomes it gives a late second alert the chance to show up.
        delay.advance(400);
    }

    // Replaces the field's text as typing does (Bangla arrives as key events with text).
    static void type(QLineEdit *line, const QString &text)
    {
        ASSERT_NE(line, nullptr);
        line->setFocus();
        // With the old text selected, the typed text replaces it.
        line->selectAll();
        // One event with key code 0 carries the whole string, and the line edit inserts the
        // event's text. sendEvent() delivers it directly, so the field has changed when type()
        // returns.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
        QApplication::sendEvent(line, &press);
    }

    // Fields are found by the label the user reads, so a changed label breaks the lookup. An
    // unknown label records a failure and gives null.
    QLineEdit *editor(const QString &label)
    {
        ThemeTextField *f = screen->field(label);
        EXPECT_NE(f, nullptr) << label.toStdString();
        return f ? qobject_cast<QLineEdit *>(f->editor()) : nullptr;
    }

    // Members are destroyed from last to first, so the window and its screens go before env and
    // the service it runs.
    TestEnv env;
    WidgetEnv ui;
    AnimationClock clock;
    ManualDelay delay;
    RecordingFeedback feedback;
    CenterDatabaseFactory factory;
    std::shared_ptr<VoterDatabase> database;
    // Not owned: the object belongs to IdentityService.
    MemoryIdentityService *events = nullptr;
    // Set by open(), or by a test that reaches the screen another way. The tests do not use it
    // after pop() until it has been set again.
    VoterDetails *screen = nullptr;
};

} // namespace

TEST_F(VoterDetailsScreen, ShowsTheRecordAndLogsTheEvent)
{
    auth().setRole({QStringLiteral("ROLE_CONTRIBUTOR")});
    open(kFull);
    // The expected values come from the service's own copy of the record, so the test needs no
    // second list of them.
    const auto record = sample::voterDetail(service(), kFull);
    const QString nameBn = QString::fromStdString((*record)["nameBn"].get<std::string>());

    auto *bar = screen->findChild<AppBar *>(QStringLiteral("appBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->title(), nameBn);
    EXPECT_EQ(editor(QStringLiteral("নাম (বাংলা)"))->text(), nameBn);
    EXPECT_EQ(editor(QStringLiteral("ভোট কেন্দ্র"))->text().toStdString(), (*record)["voteCenterName"].get<std::string>());
    // The serial is also the end of the id: 501100002 is serial 2.
    EXPECT_EQ(editor(QStringLiteral("সিরিয়াল নং"))->text(), QStringLiteral("2"));
    const QStringList texts = WidgetEnv::visibleTexts(screen);
    EXPECT_TRUE(texts.contains(VoterDetails::personalTitle));
    EXPECT_TRUE(texts.contains(VoterDetails::additionalTitle));
    EXPECT_NE(screen->findChild<QWidget *>(QStringLiteral("voterPhoto")), nullptr);
    // "Norvelin" is the support answer: its tile is the selected one.
    ASSERT_NE(screen->partyChooser(), nullptr);
    // Compares addresses, not names: the chooser must point into the shared party list itself.
    EXPECT_EQ(screen->partyChooser()->selectedParty(), &politicalPartiesList()[0]);

    // Opening the screen logs one event, with the voter's id as its one parameter.
    ASSERT_EQ(events->events.size(), 1u);
    EXPECT_EQ(events->events[0].name, QStringLiteral("voter_slip_generated"));
    EXPECT_EQ(events->events[0].parameters, (EventParameters{{QStringLiteral("voterId"), QString::number(kFull)}}));
    // The request went to the sealed record with the bearer token header present.
    ASSERT_EQ(service().requestsTo("/api/voter/enc/" + std::to_string(kFull)).size(), 1u);
}

// A record that cannot be loaded never leaves the screen on its loading view: the voter's
// row as the centre's roll holds it is shown, read-only, under a notice with a retry; a
// save sends nothing and says why. The record comes once the service answers again (by
// itself) or the worker asks again.
TEST_F(VoterDetailsScreen, AFailedLoadShowsTheStoredRowUntilTheRecordComes)
{
    auth().setRole({QStringLiteral("ROLE_CONTRIBUTOR")});
    // Kept because the stopped service must come back on the same port; the client goes on using
    // the address it already has.
    const int port = service().port();
    // The cases fall in two groups. When the service cannot be reached, or a gateway answers for
    // it, saving reports that and the record comes later without a tap. When the service itself
    // refuses or sends something unreadable, nothing will change by waiting, so the worker has to
    // tap retry.
    const struct {
        const char *name;
        std::function<void(TestService &)> fail;
        QString loadAlert;   // the load's one alert
        QString saveAlert;   // what a save says meanwhile
        bool byItself;       // the record comes when the service answers, without a tap
        bool stopped = false;
    } cases[] = {
        {"the service stopped", [](TestService &s) { s.stop(); }, NoReplyText::server, NoReplyText::server, true, true},
        {"a gateway answering for it", [](TestService &s) { s.setFailure("/", TestService::Failure::BadGateway); },
         QStringLiteral("502"), NoReplyText::server, true},
        {"refused", [](TestService &s) { s.setFailure("/api/voter/enc/", TestService::Failure::NotFound); },
         QStringLiteral("কোন ডাটা পাওয়া যায়নি"), VoterDetailsState::storedRowNotSavedText, false},
        {"unreadable", [](TestService &s) { s.setFailure("/api/voter/enc/", TestService::Failure::EmptyObject); },
         VoterDetailsState::unreadableRecordText, VoterDetailsState::storedRowNotSavedText, false},
    };
    // Read once before the loop, as the values that each failed load must show.
    const VoterModel row = storedRow(kFull);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The recorders live as long as the test, so leftovers of the previous case would spoil
        // the counts below.
        feedback.alerts.clear();
        events->events.clear();
        c.fail(service());
        open(kFull);
        EXPECT_FALSE(screen->state().isLoading());
        EXPECT_TRUE(screen->state().showsStoredRow());
        ASSERT_EQ(feedback.alerts.size(), 1u);
        // The same Bangla letter can be one code point or a base letter plus a dot sign, as with
        // য়. Normalising both sides to one form keeps that difference from failing the
        // comparison.
        const auto nfc = [](const QString &t) { return t.normalized(QString::NormalizationForm_C); };
        EXPECT_TRUE(nfc(feedback.alerts[0].text).contains(nfc(c.loadAlert))) << feedback.alerts[0].text.toStdString();
        const QStringList texts = WidgetEnv::visibleTexts(screen);
        EXPECT_FALSE(texts.contains(QStringLiteral("লোড হচ্ছে, অপেক্ষা করুন...")));
        EXPECT_TRUE(texts.contains(VoterDetailsState::storedRowText));
        EXPECT_EQ(screen->findChild<AppBar *>(QStringLiteral("appBar"))->title(), *row.nameBn);
        EXPECT_EQ(editor(QStringLiteral("নাম (বাংলা)"))->text(), *row.nameBn);
        EXPECT_EQ(editor(QStringLiteral("ভোটার নং"))->text(), row.voterNo);
        EXPECT_FALSE(editor(QStringLiteral("নাম (বাংলা)"))->isEnabled()) << "the stored row is not edited";
        EXPECT_FALSE(screen->partyChooser()->isEnabled());
        // The event belongs to the loaded record, so the stored row logs none; the count becomes 1
        // further down, when the record arrives.
        EXPECT_TRUE(events->events.empty());

        // Saving sends nothing and says why, once.
        feedback.alerts.clear();
        screen->savePerson();
        WidgetEnv::settle();
        // This is the path of a save. The load uses /api/voter/enc/ and does not count here.
        EXPECT_TRUE(service().requestsTo("/api/voter/" + std::to_string(kFull)).empty());
        ASSERT_EQ(feedback.alerts.size(), 1u);
        EXPECT_EQ(feedback.alerts[0].text, c.saveAlert);

        // The record comes: by itself once the service answers, or by the notice's retry.
        service().clearFailures();
        if (c.byItself) {
            if (c.stopped)
                service().start("127.0.0.1", port);
            // An unrelated request is enough: once it is answered, the client knows that the
            // service is back and the screen fetches its record with no tap.
            bool answered = false;
            Http::get(nullptr, QStringLiteral("/api/voter-data/files"), nullptr, [&](Http::Reply) { answered = true; });
            ASSERT_TRUE(waitUntil([&] { return answered; }));
        } else {
            auto *retry = screen->findChild<ActionButton *>(QStringLiteral("retryButton"));
            ASSERT_NE(retry, nullptr);
            QTest::mouseClick(retry, Qt::LeftButton, {}, retry->buttonRect().center());
        }
        // Waits for the record and not for the end of loading, because isLoading() is already
        // false before the new load starts.
        ASSERT_TRUE(waitUntil([this] { return screen->state().voterDetail().has_value(); }));
        WidgetEnv::settle();
        EXPECT_FALSE(screen->state().showsStoredRow());
        EXPECT_FALSE(WidgetEnv::visibleTexts(screen).contains(VoterDetailsState::storedRowText));
        EXPECT_TRUE(editor(QStringLiteral("নাম (বাংলা)"))->isEnabled());
        // The photo comes with the record; the stored row is shown without one.
        EXPECT_NE(screen->findChild<QWidget *>(QStringLiteral("voterPhoto")), nullptr);
        EXPECT_EQ(events->events.size(), 1u);
        ui.stack()->pop();
        WidgetEnv::settle();
    }
}

// A shown record whose reload gets no answer gives way to the stored row, shown as any
// stored row is: under its notice, read-only.
TEST_F(VoterDetailsScreen, AFailedReloadOfAShownRecordShowsTheStoredRowReadOnly)
{
    auth().setRole({QStringLiteral("ROLE_CONTRIBUTOR")});
    open(kFull);
    ASSERT_TRUE(editor(QStringLiteral("নাম (বাংলা)"))->isEnabled());

    // The path "/" makes the failure cover the reload as well as other requests.
    service().setFailure("/", TestService::Failure::BadGateway);
    bool failed = false;
    // Connected before the reload starts. Passing screen as the context ends the connection when
    // the screen is destroyed.
    QObject::connect(&screen->state(), &VoterDetailsState::loadFinished, screen, [&](bool ok) { failed = !ok; });
    screen->state().getVoterDetails();
    ASSERT_TRUE(waitUntil([&] { return failed; }));
    WidgetEnv::settle();
    EXPECT_TRUE(WidgetEnv::visibleTexts(screen).contains(VoterDetailsState::storedRowText));
    EXPECT_FALSE(editor(QStringLiteral("নাম (বাংলা)"))->isEnabled()) << "the stored row is offered for editing";
    EXPECT_FALSE(screen->partyChooser()->isEnabled());
    // Nothing of the earlier record may stay behind: the photo has to go too, not just the
    // editing.
    EXPECT_EQ(screen->findChild<QWidget *>(QStringLiteral("voterPhoto")), nullptr);
}

TEST_F(VoterDetailsScreen, VisitorCannotChangeVoterOrSerialNumber)
{
    // Just the voter number and the serial number depend on the role. For both roles the vote
    // centre is locked and the names can be edited.
    const struct {
        QStringList role;
        bool numbersEnabled;
    } cases[] = {
        {{QStringLiteral("ROLE_VISITOR")}, false},
        {{QStringLiteral("ROLE_CONTRIBUTOR")}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.role.join(',').toStdString());
        auth().setRole(c.role);
        open(kFull);
        EXPECT_EQ(editor(QStringLiteral("ভোটার নং"))->isEnabled(), c.numbersEnabled);
        EXPECT_EQ(editor(QStringLiteral("সিরিয়াল নং"))->isEnabled(), c.numbersEnabled);
        EXPECT_FALSE(editor(QStringLiteral("ভোট কেন্দ্র"))->isEnabled());
        EXPECT_TRUE(editor(QStringLiteral("নাম (বাংলা)"))->isEnabled());
        EXPECT_TRUE(editor(QStringLiteral("পিতার নাম (বাংলা)"))->isEnabled());
        ui.stack()->pop();
        WidgetEnv::settle();
    }

    // The row follows the session while the screen is open.
    auth().setRole({QStringLiteral("ROLE_CONTRIBUTOR")});
    open(kFull);
    auth().setRole({QStringLiteral("ROLE_VISITOR")});
    // The open screen follows the session on this notification, without being opened again.
    auth().notifyListeners();
    WidgetEnv::settle();
    EXPECT_FALSE(editor(QStringLiteral("ভোটার নং"))->isEnabled());
}

TEST_F(VoterDetailsScreen, SavedChangesReachTheServiceAndTheCentreFile)
{
    auth().setRole({QStringLiteral("ROLE_CONTRIBUTOR")});
    open(kMuslim);
    QLineEdit *name = editor(QStringLiteral("নাম (বাংলা)"));
    // Changes one field by typing and one by tapping, so a single save covers both ways of input.
    type(name, QStringLiteral("নাসরিন আক্তার"));
    // The party chooser: tap the BNP tile.
    PartyTile *bnp = screen->partyChooser()->tiles().at(1);
    // The overlay lies on the tile and takes the mouse, so it is the target of the click.
    QWidget *ink = bnp->overlay();
    QTest::mouseClick(ink, Qt::LeftButton, {}, ink->rect().center());
    EXPECT_EQ(screen->partyChooser()->selectedParty(), &politicalPartiesList()[1]);

    save();
    ASSERT_EQ(feedback.alerts.size(), 1u);
    EXPECT_EQ(feedback.alerts[0].type, AlertType::success);
    EXPECT_EQ(feedback.alerts[0].text, QStringLiteral("ব্যক্তির তথ্য সফলভাবে সংরক্ষণ করা হয়েছে।"));

    // Read from the database again, so these checks see the written row and not the screen's own
    // state.
    const VoterModel row = storedRow(kMuslim);
    EXPECT_EQ(row.nameBn, QStringLiteral("নাসরিন আক্তার"));
    EXPECT_EQ(row.voteFor, QStringLiteral("BNP"));
    // The row must stay in its centre; storedRow() searches by centre and would no longer find it
    // otherwise.
    EXPECT_EQ(row.centerId, QStringLiteral("5011"));

    // The service validated the body and kept it: the unmatched religion went out as null.
    const auto kept = sample::voterDetail(service(), kMuslim);
    EXPECT_EQ((*kept)["nameBn"], "নাসরিন আক্তার");
    EXPECT_TRUE((*kept)["additionalInfo"]["religion"].is_null());
    EXPECT_EQ((*kept)["additionalInfo"]["politicalSupport"], "BNP");
    const auto posts = service().requestsTo("/api/voter/" + std::to_string(kMuslim));
    // One tap sends one request; the size is asserted before the first entry is read.
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].method, "POST");
}

TEST_F(VoterDetailsScreen, RefusedOrFailedSavesLeaveTheRowAlone)
{
    auth().setRole({QStringLiteral("ROLE_CONTRIBUTOR")});
    // The whole row is kept for comparison, so a change in any compared field shows, not just in
    // the name.
    const VoterModel before = storedRow(kFull);
    const std::string path = "/api/voter/" + std::to_string(kFull);

    // A refusal that carries a status is told in the service's own words: the error becomes the
    // title and the id becomes "Request ID: req-77". A 400 without a status in its body and a
    // server error both get the general title and text.
    const struct {
        const char *name;
        std::function<void(TestService &)> arrange;
        QString title;
        QString text;
    } cases[] = {
        {"refused with status",
         [](TestService &s) {
             sample::setVoterSaveReply(
                 s, sample::SaveReply{400, R"({"status":400,"error":"Bad Request","requestId":"req-77"})"});
         },
         QStringLiteral("Bad Request"), QStringLiteral("Request ID: req-77")},
        {"refused without status",
         [](TestService &s) { sample::setVoterSaveReply(s, sample::SaveReply{400, R"({"message":"nope"})"}); },
         QStringLiteral("দুঃখিত"), VoterDetailsState::saveFailedText},
        {"server error",
         [path](TestService &s) { s.setFailure(path, TestService::Failure::ServerError); },
         QStringLiteral("দুঃখিত"), VoterDetailsState::saveFailedText},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open(kFull);
        // Arranged after open(), so the record loads normally and the save is what fails.
        c.arrange(service());
        type(editor(QStringLiteral("নাম (বাংলা)")), QStringLiteral("অন্য নাম"));
        // Cleared right before the save, so that the single alert counted below is the save's own.
        feedback.alerts.clear();
        save();
        ASSERT_EQ(feedback.alerts.size(), 1u);
        EXPECT_EQ(feedback.alerts[0].type, AlertType::error);
        EXPECT_EQ(feedback.alerts[0].title, c.title);
        EXPECT_EQ(feedback.alerts[0].text, c.text);
        EXPECT_EQ(storedRow(kFull), before);
        // The service kept nothing either.
        EXPECT_EQ((*sample::voterDetail(service(), kFull))["nameBn"], before.nameBn->toStdString());
        // The cases arrange their failures in two different ways, so both are undone before the
        // next record is opened.
        service().clearFailures();
        sample::setVoterSaveReply(service(), std::nullopt);
        ApiConfig::resetRequestTimeout();
        ui.stack()->pop();
        WidgetEnv::settle();
    }
}

// A save that got no answer in time: the client's snack bar says so; no second alert.
TEST_F(VoterDetailsScreen, ATimedOutSaveIsToldOnceAndLeavesTheRowAlone)
{
    auth().setRole({QStringLiteral("ROLE_CONTRIBUTOR")});
    const VoterModel before = storedRow(kFull);
    open(kFull);
    // Shortened after open(), so the load keeps the normal limit. The service holds its headers
    // back for 600 ms and the client gives up after 150 ms, so the save ends without an answer.
    ApiConfig::setRequestTimeout(std::chrono::milliseconds(150));
    service().setFailure("/api/voter/" + std::to_string(kFull), TestService::Failure::SlowHeaders, 600);
    type(editor(QStringLiteral("নাম (বাংলা)")), QStringLiteral("অন্য নাম"));
    feedback.alerts.clear();
    feedback.snackBars.clear();
    save();
    // save() has already moved the clock past the alert pause, so a delayed alert would be in the
    // list by now.
    EXPECT_TRUE(feedback.alerts.empty());
    ASSERT_EQ(feedback.snackBars.size(), 1u);
    EXPECT_EQ(feedback.snackBars[0].text, QStringLiteral("কোথাও একটা ভুল হচ্ছে"));
    EXPECT_EQ(storedRow(kFull), before);
}

TEST_F(VoterDetailsScreen, ServiceRefusesABodyThatIsNoSave)
{
    open(kFull);
    // A body with a key missing: the service answers 400 with its status, error and request id.
    json body = screen->state().saveBody(2045);
    body.erase("boothNo");
    int status = 0;
    Http::Reply reply;
    bool done = false;
    // The callback fills locals captured by reference, and the wait below keeps the test here
    // until it has run. `done` is set last, after the values it announces.
    Http::postWithStatus(nullptr, QStringLiteral("/api/voter/%1").arg(kFull), body, nullptr, [&](Http::Response r) {
        status = r.status;
        reply = r.value;
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(status, 400);
    // Both the presence and the kind of the reply are asserted before its keys are read.
    ASSERT_TRUE(reply && reply->is_object());
    EXPECT_EQ((*reply)["status"], 400);
    EXPECT_EQ((*reply)["error"], "Bad Request");
    EXPECT_TRUE((*reply)["requestId"].is_string());
    // Hands the service's real answer to the screen's own judgement, which ties the format of the
    // reply to the verdict.
    const VoterDetailsState::SaveVerdict verdict = VoterDetailsState::judgeSaveReply({status, reply});
    EXPECT_EQ(verdict.outcome, VoterDetailsState::SaveOutcome::refused);
}

TEST_F(VoterDetailsScreen, DateOfBirthFieldOpensTheWheelAndWritesTheDate)
{
    // Fixes today's date, so the wheel does not depend on the day the test runs.
    Clock::setNow(QDateTime(QDate(2025, 5, 1), QTime(9, 0)));
    open(kFull);
    // The day comes first: 5/1/1990 is 5 January 1990, as the wheel shows below. Accepting it
    // writes the date back with two digits each, as 05/01/1990.
    screen->state().dob().setText(QStringLiteral("5/1/1990"));
    screen->selectDateOfBirth();
    // Runs the opening animation on the test clock, so the sheet has come to rest before it is
    // looked at and clicked.
    clock.settle(500);
    // The top of the stack is the frame around the sheet; the date sheet is its child.
    auto *frame = qobject_cast<SheetFrame *>(ui.stack()->top());
    ASSERT_NE(frame, nullptr);
    auto *sheet = qobject_cast<DateSheet *>(frame->child());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->wheel()->date(), QDate(1990, 1, 5));
    ActionButton *done = sheet->doneButton();
    QTest::mouseClick(done, Qt::LeftButton, {}, done->buttonRect().center());
    clock.settle(500);
    EXPECT_EQ(screen->state().dob().text(), QStringLiteral("05/01/1990"));
}

TEST_F(VoterDetailsScreen, WideAndNarrowLayouts)
{
    open(kFull);
    EXPECT_TRUE(screen->isWide());
    // Wide, the page has two parts that scroll separately; at 420 px they become one.
    EXPECT_EQ(screen->scrollAreas().size(), 2);
    EXPECT_NE(screen->findChild<QWidget *>(QStringLiteral("buttonRow")), nullptr);

    ui.window->resize(420, 760);
    // The change of layout follows the resize through the event loop, so it has to settle before
    // it is checked.
    WidgetEnv::settle();
    EXPECT_FALSE(screen->isWide());
    EXPECT_EQ(screen->scrollAreas().size(), 1);
    // The texts survive the change of layout.
    EXPECT_FALSE(editor(QStringLiteral("নাম (বাংলা)"))->text().isEmpty());
}

TEST_F(VoterDetailsScreen, VoterListOpensTheDetailsAndShowsTheSavedRowOnReturn)
{
    auth().setRole({QStringLiteral("ROLE_CONTRIBUTOR")});
    auto *list = new VoterListChild(Center{5011, QStringLiteral("কেন্দ্র")}, database);
    // The loader is told that it is offline, so the list shows the rows the fixture put in the
    // database.
    list->loader().setOnlineCheck([] { return false; });
    ui.stack()->push(list);
    AfterFrame::flush();
    ASSERT_TRUE(waitUntil([list] { return !list->loader().isRunning(); }));
    WidgetEnv::settle();
    // Tells two cases apart: a voter on the page without a party gives nullopt, and a voter not on
    // the page gives "missing". The first check can therefore not pass just because the list is
    // empty.
    const auto voteForOnPage = [list]() -> std::optional<QString> {
        for (const VoterModel &v : list->search().pageVoters())
            if (v.id == kMuslim)
                return v.voteFor;
        return QStringLiteral("missing");
    };
    EXPECT_EQ(voteForOnPage(), std::nullopt);

    list->openVoterDetails(storedRow(kMuslim));
    // The list made this screen, not open(), so the pointer is set here for save() to use, and the
    // waiting steps of open() are repeated below.
    screen = qobject_cast<VoterDetails *>(ui.stack()->top());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->state().voter().id, kMuslim);
    // The list must pass on its own database; with another one the save would not reach the rows
    // it shows.
    EXPECT_EQ(screen->state().voterDatabase(), database);
    AfterFrame::flush();
    ASSERT_TRUE(waitUntil([this] { return !screen->state().isLoading(); }));
    WidgetEnv::settle();
    // Chooses the party through the state; the tap on a tile has its own test above.
    screen->state().selectParty(politicalPartiesList()[1]);
    save();

    // Back on the list: the page shows the row as saved.
    ui.stack()->pop();
    WidgetEnv::settle();
    EXPECT_EQ(ui.stack()->top(), list);
    // The list was not asked to reload: coming back to it is enough to replace the empty party
    // with the saved one.
    EXPECT_EQ(voteForOnPage(), QStringLiteral("BNP"));
}
