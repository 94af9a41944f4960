/*
 * Tests the state behind one voter's details, from reading a record to saving it and copying it
 * into the local database. A list row builds the state, applyRecord fills its text fields and
 * answers, saveBody turns them back into the request, and judgeSaveReply sorts the reply into
 * saved, refused or failed. The plain tests call these steps directly. StateSaving holds each
 * request back and answers it by hand over a real database file, while the last two tests go
 * through the running local service with no database. A record has to be applied before savePerson
 * sends anything.
 */
#include "provider/voter_details_state.h"

#include "data/political_parties.h"
#include "data/religion.h"
#include "database/voter_database.h"
#include "platform/clock.h"
#include "service/feedback.h"
#include "support/manual_delay.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "support/widget_env.h"

#include <QCoreApplication>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;
using S = VoterDetailsState;

// A recorded voter: survey answers (one matching no list), phones, a relation.
const char *const kRecord = R"({
    "id": 501100004, "imageUrl": "/files/voters/photo/501100004.png", "ocrText": "roll text",
    "boothNo": "1", "serialNo": "4", "voterNo": "7212345678", "nameBn": "রহিমা খাতুন", "name": "Rahima Khatun",
    "fatherBn": "আব্দুল করিম", "father": "Abdul Karim", "motherBn": "ফাতেমা বেগম", "mother": null,
    "occupation": "গৃহিণী", "dob": "5/1/1990", "address": "চরপাড়া", "divisionBn": "ময়মনসিংহ",
    "districtBn": "নেত্রকোণা", "constituencyId": "157", "constituencyName": "নেত্রকোণা-১", "cityNameBn": null,
    "upazillaNameBn": "দুর্গাপুর", "unionNameBn": "চণ্ডীগড়", "postNameBn": "দুর্গাপুর", "wardNo": "3",
    "center": "চরপাড়া সরকারি প্রাথমিক বিদ্যালয়", "areaName": "চরপাড়া", "roadNo": "রোড ৫",
    "voteCenterName": "চরপাড়া কেন্দ্র",
    "userVoterRelation": null,
    "additionalInfo": {"voteFor": "BNP", "religion": "Muslim", "residenceStatus": "Tenant",
        "currentLocation": null, "politicalSupport": "Norvelin", "socialInfluence": "General",
        "physicalCondition": "healthy", "serviceStatus": "Homemaker", "incomeRange": "Unknown",
        "ethnicity": "Others", "bloodGroup": "B+", "comments": "  নিয়মিত আসেন। ", "userId": "1003",
        "voterId": "501100004", "areaCode": "157"},
    "phones": [{"type": "mobile", "number": "01711000004"}],
    "addresses": null, "socialMedias": [], "userInfo": null})";

// The id is the one in kRecord, so the row and the record describe the same voter. centerId has no
// counterpart in kRecord: a test that finds "5011" in a result knows it came from this row. No
// name is set.
VoterModel listRow()
{
    VoterModel row;
    row.id = 501100004;
    row.centerId = QStringLiteral("5011");
    return row;
}

// The null database keeps the local store out of the test, and applying the record directly
// replaces a load, so the caller gets a filled state at once.
std::unique_ptr<S> stateWith(const char *record)
{
    auto state = std::make_unique<S>(listRow(), nullptr);
    state->applyRecord(VoterDetailModel::fromJson(json::parse(record)));
    return state;
}

} // namespace

// Slash dates are read as day, month, year, and parts out of range roll over instead of being
// refused. February 1990 has 28 days, so 31/02 lands three days later on 3 March; day 0 is the day
// before the 1st; month 13 is January of the next year. Text in no accepted form gives the
// fallback, as "1990-1-5" does for its missing zeros.
TEST(VoterDetailsState, DateOfBirthTexts)
{
    const QDateTime now(QDate(2025, 6, 15), QTime(10, 30));
    // Counted back from the same day as `now`, because the fallback depends on the moment passed
    // in and not on the text.
    const QDate fallback = QDate(2025, 6, 15).addDays(-6570);
    const struct {
        const char *text;
        QDate date;
    } cases[] = {
        {"5/1/1990", QDate(1990, 1, 5)},
        {"05/01/1990", QDate(1990, 1, 5)},
        {"1990-01-05", QDate(1990, 1, 5)},
        {"1990-01-05T23:10:00Z", QDate(1990, 1, 5)},
        {"19900105", QDate(1990, 1, 5)},
        {"31/02/1990", QDate(1990, 3, 3)},
        {"0/1/1990", QDate(1989, 12, 31)},
        {"1/13/1990", QDate(1991, 1, 1)},
        {" 5 / 1 / 1990 ", QDate(1990, 1, 5)},
        {"5/1/90", QDate(90, 1, 5)},
        {"05-01-1990", fallback},
        {"1/1/1/1990", fallback},
        {"5/1", fallback},
        {"5/x/1990", fallback},
        {"1990-1-5", fallback},
        {"", fallback},
        {"জানুয়ারি", fallback},
    };
    // 6570 is 18 times 365, so the leap days of 2008, 2012, 2016, 2020 and 2024 are not allowed
    // for: the result is 20 June 2007, five days after the eighteenth year's 15 June.
    EXPECT_EQ(fallback, QDate(2007, 6, 20));
    for (const auto &c : cases)
        EXPECT_EQ(S::initialDateOfBirth(QString::fromUtf8(c.text), now), c.date) << c.text;

    // Day and month are padded to two digits but the year is not: year 90 is written "90". Reading
    // such a text back gives year 90 again, not 1990, as "5/1/90" shows above.
    EXPECT_EQ(S::formatDateOfBirth(QDate(1990, 1, 5)), QStringLiteral("05/01/1990"));
    EXPECT_EQ(S::formatDateOfBirth(QDate(1990, 3, 3)), QStringLiteral("03/03/1990"));
    EXPECT_EQ(S::formatDateOfBirth(QDate(90, 11, 25)), QStringLiteral("25/11/90"));
}

// The lower bound stays at 1 January 1900, while the upper one follows the clock: 1 January of the
// year 13 before the current one, so 2025 gives 2012 and 2026 gives 2013.
TEST(VoterDetailsState, PickerOpensAtTheStoredDateWithinFixedBounds)
{
    TestEnv env;
    // The picker takes today from Clock, so the clock is fixed before the range is asked for.
    Clock::setNow(QDateTime(QDate(2025, 3, 1), QTime(8, 0)));
    auto state = stateWith(kRecord);
    S::DatePickerRange range = state->dateOfBirthPicker();
    EXPECT_EQ(range.first, QDate(1900, 1, 1));
    EXPECT_EQ(range.initial, QDate(1990, 1, 5));
    EXPECT_EQ(range.last, QDate(2012, 1, 1));

    // Confirming the offered date writes it in the one form.
    state->setDateOfBirth(std::nullopt, range.initial);
    EXPECT_EQ(state->dob().text(), QStringLiteral("05/01/1990"));
    // A picked date wins over the offered one. With nullopt, as just above, the second argument is
    // written instead.
    state->setDateOfBirth(QDate(1985, 12, 9), range.initial);
    EXPECT_EQ(state->dob().text(), QStringLiteral("09/12/1985"));

    // An unreadable text opens at the clock's today less 6570 days.
    state->dob().setText(QStringLiteral("unknown"));
    range = state->dateOfBirthPicker();
    // 1 March 2025 less 6570 days: eighteen years back is 1 March 2007, and the five leap days in
    // between move it to the 6th.
    EXPECT_EQ(range.initial, QDate(2007, 3, 6));
    Clock::setNow(QDateTime(QDate(2026, 12, 31), QTime(23, 0)));
    // On the last evening of 2026 the bound is still 1 January 2013, so only the clock's year
    // counts, not the day or the hour.
    EXPECT_EQ(state->dateOfBirthPicker().last, QDate(2013, 1, 1));
}

// An answer has three forms here: an empty optional when the record stores nothing, a null pointer
// when it stores a text that matches no list entry, and a pointer to the entry when it matches. A
// caller has to check both levels before it follows the pointer.
TEST(VoterDetailsState, RecordFillsTextsAndResolvesAnswers)
{
    auto state = stateWith(kRecord);
    EXPECT_EQ(state->voterNo().text(), QStringLiteral("7212345678"));
    EXPECT_EQ(state->mother().text(), QString()); // none gives the empty text
    EXPECT_EQ(state->voteCenter().text(), QStringLiteral("চরপাড়া কেন্দ্র"));
    EXPECT_EQ(state->comments().text(), QStringLiteral("নিয়মিত আসেন।"));
    EXPECT_EQ(state->imageUrl(), QStringLiteral("/files/voters/photo/501100004.png"));

    // The party comes from the support answer, not from "voteFor".
    ASSERT_TRUE(state->selectedParty() && *state->selectedParty());
    // Compares addresses: the answer points into the shared party list itself and is not a copy.
    // Entry 0 is the one for the record's "politicalSupport".
    EXPECT_EQ(*state->selectedParty(), &politicalPartiesList()[0]);
    ASSERT_TRUE(state->selectedReligion());
    EXPECT_EQ(*state->selectedReligion(), nullptr); // "Muslim": the empty row
    EXPECT_EQ(*state->selectedFitnessStatus(), nullptr); // "healthy": letter case differs
    EXPECT_EQ(*state->selectedEthnicity(), nullptr);     // "Others" is not an ethnicity
    EXPECT_FALSE(state->selectedLocationStatus());       // nothing stored
    ASSERT_TRUE(state->selectedBloodGroup() && *state->selectedBloodGroup());
    EXPECT_EQ((**state->selectedBloodGroup())["title"], "B+");
}

// The vote centre text takes "voteCenterName", then "areaName", then "center", and stops at the
// first one present. An empty text counts as present, so the fourth record shows an empty field
// although it has an area name. Comments lose the white space around them, and an empty "imageUrl"
// means no photo.
TEST(VoterDetailsState, VoteCentreCommentsAndPhotoEdgeCases)
{
    const struct {
        const char *record;
        const char *voteCenter;
        const char *comments;
        bool photo;
    } cases[] = {
        {R"({"id": 1, "areaName": "চরপাড়া", "center": "কেন্দ্র"})", "চরপাড়া", "", false},
        {R"({"id": 1, "center": "কেন্দ্র"})", "কেন্দ্র", "", false},
        {R"({"id": 1})", "", "", false},
        {R"({"id": 1, "voteCenterName": "", "areaName": "চরপাড়া", "imageUrl": ""})", "", "", false},
        {R"({"id": 1, "imageUrl": "/p.png", "additionalInfo": {"comments": "   "}})", "", "", true},
        {R"({"id": 1, "additionalInfo": {"comments": "\n ভালো \t"}})", "", "ভালো", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.record);
        auto state = stateWith(c.record);
        EXPECT_EQ(state->voteCenter().text(), QString::fromUtf8(c.voteCenter));
        EXPECT_EQ(state->comments().text(), QString::fromUtf8(c.comments));
        EXPECT_EQ(state->imageUrl().has_value(), c.photo);
    }
}

// The golden body pins what saveBody changes on the way out. Stored answers that match no list
// entry leave as null ("Muslim", "healthy", "Others"), the support answer overwrites "voteFor", a
// null mother becomes an empty text, null addresses become an empty list, and a null relation
// becomes an object holding a null.
TEST(VoterDetailsState, SaveBodyGolden)
{
    auto state = stateWith(kRecord);
    state->nameBn().setText(QStringLiteral("রহিমা খাতুন বেগম"));
    state->dob().setText(QStringLiteral("05/01/1990"));
    // The argument is the user id to send; it replaces the "1003" the record carried in its
    // additional info.
    const ordered_json body = state->saveBody(2045);

    // Both sides are ordered_json because it keeps keys as inserted. Plain json sorts them, and
    // the text comparison below could then not notice a changed order.
    const ordered_json golden = ordered_json::parse(R"({
        "id": 501100004, "serialNo": "4", "voterNo": "7212345678", "nameBn": "রহিমা খাতুন বেগম",
        "name": "Rahima Khatun", "fatherBn": "আব্দুল করিম", "father": "Abdul Karim", "motherBn": "ফাতেমা বেগম",
        "mother": "", "occupation": "গৃহিণী", "dob": "05/01/1990", "address": "চরপাড়া", "divisionBn": "ময়মনসিংহ",
        "districtBn": "নেত্রকোণা", "constituencyId": "157", "constituencyName": "নেত্রকোণা-১", "cityNameBn": null,
        "upazillaNameBn": "দুর্গাপুর", "unionNameBn": "চণ্ডীগড়", "postNameBn": "দুর্গাপুর", "wardNo": "3",
        "center": "চরপাড়া সরকারি প্রাথমিক বিদ্যালয়", "areaName": "চরপাড়া", "boothNo": "1",
        "imageUrl": "/files/voters/photo/501100004.png",
        "userVoterRelation": {"relation": null},
        "additionalInfo": {"voteFor": "Norvelin", "religion": null, "residenceStatus": "Tenant",
            "currentLocation": null, "politicalSupport": "Norvelin", "socialInfluence": "General",
            "physicalCondition": null, "serviceStatus": "Homemaker", "incomeRange": "Unknown", "ethnicity": null,
            "bloodGroup": "B+", "comments": "নিয়মিত আসেন।", "userId": 2045, "voterId": 501100004, "areaCode": "157"},
        "phones": [{"type": "mobile", "number": "01711000004"}],
        "addresses": [], "socialMedias": [], "userInfo": null})");
    // Key order included.
    EXPECT_EQ(body.dump(), golden.dump());
    // The counts tell at once whether a key was added or lost, which is hard to spot in two long
    // dumps that differ.
    EXPECT_EQ(body.size(), 31u);
    EXPECT_EQ(body["additionalInfo"].size(), 15u);
    // The record holds both ids as text, "1003" and "501100004"; the body has to send them as
    // numbers.
    EXPECT_TRUE(body["additionalInfo"]["userId"].is_number_integer());
    EXPECT_TRUE(body["additionalInfo"]["voterId"].is_number_integer());
    // All three keys are in kRecord, so their absence shows that saveBody leaves them out and not
    // that there was nothing to send.
    for (const char *left : {"ocrText", "roadNo", "voteCenterName"})
        EXPECT_FALSE(body.contains(left)) << left;

    // A matching religion goes back unchanged; the chooser's party goes out as both answers.
    auto matched = stateWith(R"({"id": 9, "additionalInfo": {"religion": "Hindu"}})");
    // The record has no party at all, so both party answers below can only come from this choice.
    matched->selectParty(politicalPartiesList()[1]);
    // The record stores neither an area code nor comments: the first goes out as null, the second
    // as an empty text, because comments are read from a text field.
    const ordered_json info = matched->saveBody(1)["additionalInfo"];
    EXPECT_EQ(info["religion"], "Hindu");
    EXPECT_EQ(info["voteFor"], "BNP");
    EXPECT_EQ(info["politicalSupport"], "BNP");
    EXPECT_EQ(info["areaCode"], nullptr);
    EXPECT_EQ(info["comments"], "");
}

// The row combines three sources: edited texts from the fields, "ocrText" from the record, and the
// centre id from the list row. An edit is therefore visible in it before anything is reloaded, as
// serial number 40 shows.
TEST(VoterDetailsState, LocalRowAfterASave)
{
    auto state = stateWith(kRecord);
    state->serialNo().setText(QStringLiteral("40"));
    const VoterModel row = state->localRow();
    EXPECT_EQ(row.id, 501100004);
    EXPECT_EQ(row.serialNo, QStringLiteral("40"));
    EXPECT_EQ(row.mother, QString()); // texts as sent: empty, not none
    EXPECT_EQ(row.centerId, QStringLiteral("5011")); // from the list row
    EXPECT_EQ(row.ocrText, QStringLiteral("roll text"));
    EXPECT_EQ(row.constituencyId, QStringLiteral("157"));
    EXPECT_EQ(row.voteFor, QStringLiteral("Norvelin"));
    // Without a stored support answer the row has no party, not an empty text.
    EXPECT_FALSE(stateWith(R"({"id": 3})")->localRow().voteFor);
}

// A reply counts as saved only when it is an object without a non-null "status" and the HTTP
// status is a success. A "status" in the body turns even a 200 into a refusal. The refusal's title
// is "error", or a default when that is missing, and its text carries the request id, printed as
// "null" when there is none. No reply, a list, a bare text or an "error" that is not text gives
// failed.
TEST(VoterDetailsState, SaveRepliesAreJudgedStrictly)
{
    const struct {
        int status;
        const char *body; // nullptr: no reply
        S::SaveOutcome outcome;
        const char *title;
        const char *text;
    } cases[] = {
        {200, R"({"id": 1})", S::SaveOutcome::saved, "", ""},
        {201, R"({})", S::SaveOutcome::saved, "", ""},
        {200, R"({"status": null})", S::SaveOutcome::saved, "", ""},
        {400, R"({"status": 400, "error": "Bad Request", "requestId": "req-7"})", S::SaveOutcome::refused,
         "Bad Request", "Request ID: req-7"},
        {200, R"({"status": "FAILED", "requestId": 12})", S::SaveOutcome::refused, "দুঃখিত", "Request ID: 12"},
        {500, R"({"status": 500})", S::SaveOutcome::refused, "দুঃখিত", "Request ID: null"},
        {400, R"({"message": "refused"})", S::SaveOutcome::failed, "", ""},
        {500, nullptr, S::SaveOutcome::failed, "", ""},
        {0, nullptr, S::SaveOutcome::failed, "", ""},
        {200, nullptr, S::SaveOutcome::failed, "", ""},
        {200, R"([1, 2])", S::SaveOutcome::failed, "", ""},
        {200, R"("ok")", S::SaveOutcome::failed, "", ""},
        {400, R"({"status": 400, "error": 17})", S::SaveOutcome::failed, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + (c.body ? c.body : "none"));
        Http::Response response{c.status, c.body ? Http::Reply(json::parse(c.body)) : std::nullopt};
        const S::SaveVerdict v = S::judgeSaveReply(response);
        EXPECT_EQ(v.outcome, c.outcome);
        EXPECT_EQ(v.title, QString::fromUtf8(c.title));
        EXPECT_EQ(v.text, QString::fromUtf8(c.text));
    }
}

namespace {

// A state over a real centre file holding the voter's row, with the request answered by hand.
class StateSaving : public ::testing::Test
{
protected:
    // The stored row is written before the state exists, with the old name and seat 157, which is
    // what the tests compare against after a save.
    StateSaving()
    {
        database = std::make_shared<VoterDatabase>(env.root() + QStringLiteral("/center_5011.sqlite"));
        VoterModel row = listRow();
        row.voterNo = QStringLiteral("7212345678");
        row.nameBn = QStringLiteral("রহিমা খাতুন");
        row.constituencyId = QStringLiteral("157");
        database->insertVotersBatch({row});
        state = std::make_unique<S>(listRow(), database);
        state->setUserIdSource([] { return qint64(2045); });
        // The poster only records the request and keeps its callback, so a save stays under way
        // until the test calls the entry in `pending`. That makes the moment between sending and
        // answering visible.
        state->setPoster([this](QObject *, const QString &path, const json &body, QObject *, Http::ResponseCallback done) {
            paths.push_back(path);
            bodies.push_back(body);
            pending.push_back(std::move(done));
        });
        // saveFinished reports two separate things: how the service judged the save, and whether
        // the local row was rewritten.
        QObject::connect(state.get(), &S::saveFinished, [this](S::SaveOutcome o, bool updated) {
            outcomes.push_back(o);
            localUpdates.push_back(updated);
        });
    }
    // Reads the name back from the database file through the centre, so it shows what was really
    // stored and not what the state holds. It is empty when no row is found or the row has no
    // name.
    QString storedName()
    {
        const auto rows = database->searchVotersByCenter(QStringLiteral("5011"));
        return rows.empty() ? QString() : rows.front().nameBn.value_or(QString());
    }

    // Declared before the database, whose file lies under this environment's root, so it is
    // destroyed after it.
    TestEnv env;
    ManualDelay delay;
    RecordingFeedback feedback;
    std::shared_ptr<VoterDatabase> database;
    std::unique_ptr<S> state;
    std::vector<QString> paths;
    std::vector<json> bodies;
    std::vector<Http::ResponseCallback> pending;
    std::vector<S::SaveOutcome> outcomes;
    std::vector<bool> localUpdates;
};

} // namespace

TEST_F(StateSaving, NothingIsSentWithoutARecordAndOneSaveRunsAtATime)
{
    // The fixture applies no record, so there is nothing to send yet even though the list row is
    // known.
    state->savePerson();
    EXPECT_TRUE(paths.empty());

    state->applyRecord(VoterDetailModel::fromJson(json::parse(kRecord)));
    state->nameBn().setText(QStringLiteral("রহিমা বেগম"));
    state->savePerson();
    EXPECT_TRUE(state->isLoading());
    state->savePerson(); // ignored while the first runs
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0], QStringLiteral("/api/voter/501100004"));
    EXPECT_EQ(bodies[0]["additionalInfo"]["userId"], 2045);

    // The answer is handled inside this call, so loading has ended and the row is rewritten by the
    // next line.
    pending[0](Http::Response{200, json::parse(R"({"id": 501100004})")});
    EXPECT_FALSE(state->isLoading());
    EXPECT_EQ(outcomes, (std::vector<S::SaveOutcome>{S::SaveOutcome::saved}));
    EXPECT_EQ(localUpdates, (std::vector<bool>{true}));
    EXPECT_EQ(storedName(), QStringLiteral("রহিমা বেগম"));
}

// The edited name stays in the field throughout, but the database keeps the old one after each
// refusal or failure. The loop also shows that a save that did not succeed leaves the state ready
// to send another.
TEST_F(StateSaving, OnlyADoneSaveRewritesTheRow)
{
    state->applyRecord(VoterDetailModel::fromJson(json::parse(kRecord)));
    state->nameBn().setText(QStringLiteral("বদলানো নাম"));
    const struct {
        int status;
        const char *body;
        S::SaveOutcome outcome;
    } refusals[] = {
        {400, R"({"status": 400, "error": "Bad Request", "requestId": "r1"})", S::SaveOutcome::refused},
        {400, R"({"message": "no"})", S::SaveOutcome::failed},
        {500, nullptr, S::SaveOutcome::failed},
        {0, nullptr, S::SaveOutcome::failed},
    };
    for (const auto &c : refusals) {
        state->savePerson();
        // Each savePerson adds one callback, so the last entry belongs to the save just started.
        pending.back()(Http::Response{c.status, c.body ? Http::Reply(json::parse(c.body)) : std::nullopt});
        EXPECT_EQ(outcomes.back(), c.outcome);
        EXPECT_EQ(storedName(), QStringLiteral("রহিমা খাতুন")) << c.status;
    }
}

TEST_F(StateSaving, ARowThatCannotBeRewrittenIsReported)
{
    // The service's record names another seat than the stored row: no row matches.
    state->applyRecord(VoterDetailModel::fromJson(json::parse(R"({"id": 501100004, "constituencyId": "158"})")));
    // The empty object with status 200 counts as saved at the service; only the second value of
    // the signal tells that the local row stayed as it was.
    state->savePerson();
    pending.back()(Http::Response{200, json::parse("{}")});
    EXPECT_EQ(localUpdates, (std::vector<bool>{false}));
    EXPECT_EQ(storedName(), QStringLiteral("রহিমা খাতুন"));
}

namespace {

// A details state on a screen of its own, for the voter 2045 signs in as, with the local
// service running.
struct OnScreenAgainstTheService {
    // Members are built in declaration order, and `service` is started from `env`, so `env` has to
    // come before it.
    TestEnv env;
    WidgetEnv ui;
    RecordingFeedback feedback;
    TestService &service = env.startService();
    QWidget *screen = new QWidget;
    S state{listRow(), nullptr};

    // The screen is put on the stack and settled before it becomes the state's context, so
    // messages are raised for a screen that is on display.
    OnScreenAgainstTheService()
    {
        ui.stack()->push(screen);
        WidgetEnv::settle();
        state.setContext(screen);
        state.setUserIdSource([] { return qint64(2045); });
    }
};

} // namespace

// A save that fails is told once: when the client has told it already (no answer at all),
// the state adds nothing; a refusal in the service's words keeps both messages.
TEST(VoterDetailsStateAgainstTheService, AFailedSaveIsToldOnce)
{
    using F = TestService::Failure;
    // Two messages are expected only for the 404: the client passes on the service's own words and
    // the state adds that the save failed. For a 500 with a page the state speaks alone, and in
    // the first three cases the client does.
    const struct {
        const char *what;
        F failure;
        bool stopped;
        std::vector<QString> told; // every alert and snack bar raised, sorted
    } cases[] = {
        {"a reply that is not UTF-8", F::InvalidUtf8, false, {QStringLiteral("কোথাও একটা ভুল হচ্ছে")}},
        {"a dropped connection", F::DropConnection, false, {NoReplyText::server}},
        {"the service stopped", F::None, true, {NoReplyText::server}},
        {"404 with a message", F::NotFound, false, {QStringLiteral("Not Found"), S::saveFailedText}},
        {"500 with a page", F::ServerError, false, {S::saveFailedText}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so a stopped service, a set failure or an old message does not
        // reach the next one.
        OnScreenAgainstTheService on;
        TestService &service = on.service;
        RecordingFeedback &feedback = on.feedback;
        S &state = on.state;
        state.applyRecord(VoterDetailModel::fromJson(json::parse(kRecord)));
        if (c.stopped)
            service.stop();
        else
            service.setFailure("/api/voter/501100004", c.failure);
        bool finished = false;
        // Connected before the save starts, so the end of the save cannot be missed.
        QObject::connect(&state, &S::saveFinished, [&finished] { finished = true; });
        state.savePerson();
        ASSERT_TRUE(waitUntil([&] { return finished; }, 10000));
        WidgetEnv::settle();
        std::vector<QString> told;
        for (const auto &bar : feedback.snackBars)
            told.push_back(bar.text);
        for (const auto &alert : feedback.alerts)
            told.push_back(alert.text);
        // Snack bars are collected before alerts, which is not the order they were raised in.
        // Sorting both sides compares which messages came and how many, not their sequence.
        std::sort(told.begin(), told.end());
        std::vector<QString> expected = c.told;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(told, expected);
        EXPECT_FALSE(state.isLoading());
    }
}

// A record shown once and then reloaded without success leaves the voter's stored row on
// screen, without the answers, comments and photo the service holds: it is shown as the
// stored row (not editable, nothing of the record kept as shown), a save then would wipe
// them, so none is sent, whichever way the reload failed, and the worker hears why.
TEST(VoterDetailsStateAgainstTheService, AStoredRowShownAfterALoadedRecordIsNeverSaved)
{
    using F = TestService::Failure;
    // The expected alert depends on who failed. When the service itself answers, with a 500 or an
    // unreadable record, the state explains that a stored row is not saved; when it is gone or a
    // gateway answers for it, the alert says that instead.
    const struct {
        const char *what;
        F failure; // None: the service stops
        QString told; // the alert the save raises
    } cases[] = {
        {"the service answers 500", F::ServerError, S::storedRowNotSavedText},
        {"the record cannot be read", F::WrongShape, S::storedRowNotSavedText},
        {"the service stops", F::None, NoReplyText::server},
        {"a gateway answers 502", F::BadGateway, NoReplyText::server},
        {"a gateway answers 503", F::Unavailable, NoReplyText::server},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        OnScreenAgainstTheService on;
        TestService &service = on.service;
        RecordingFeedback &feedback = on.feedback;
        S &state = on.state;
        std::vector<bool> loads;
        QObject::connect(&state, &S::loadFinished, [&loads](bool ok) { loads.push_back(ok); });
        // The first load has to succeed: the case is about a real record being replaced, not about
        // one that was never there.
        state.getVoterDetails();
        ASSERT_TRUE(waitUntil([&] { return loads.size() == 1; }, 10000));
        ASSERT_TRUE(loads[0]);
        ASSERT_TRUE(state.isEditable());

        // The failure is set on the path records are loaded from. The save path is left working,
        // so a save that was sent would show up in its request list.
        if (c.failure == F::None)
            service.stop();
        else
            service.setFailure("/api/voter/enc/501100004", c.failure);
        state.getVoterDetails();
        ASSERT_TRUE(waitUntil([&] { return loads.size() == 2; }, 10000));
        ASSERT_FALSE(loads[1]);
        ASSERT_TRUE(state.showsStoredRow());
        EXPECT_FALSE(state.isEditable()) << "the stored row is offered for editing";
        EXPECT_FALSE(state.voterDetail()) << "the replaced record still counts as shown";
        EXPECT_FALSE(state.imageAddress());
        // listRow sets no name, so a title left over from the replaced record would differ here.
        EXPECT_EQ(state.title(), listRow().nameBn);
        WidgetEnv::settle();
        // The failed reload may have raised messages of its own; clearing them leaves just what
        // the save attempt says.
        feedback.alerts.clear();
        feedback.snackBars.clear();

        state.savePerson();
        // A save is under way from the moment it is sent; none reached the service.
        EXPECT_FALSE(state.isSaving());
        WidgetEnv::settle();
        EXPECT_TRUE(service.requestsTo("/api/voter/501100004").empty());
        ASSERT_EQ(feedback.alerts.size(), 1u);
        EXPECT_EQ(feedback.alerts[0].text, c.told);
    }
}
