/*
 * Loads one voter's record, spreads it over edit texts and list answers, and turns these back into
 * a save request and a local row. getVoterDetails hands a readable reply to applyRecord and a
 * failure to showStoredRow, which also arranges the next attempt. savePerson posts what saveBody
 * builds, and onSaveReply judges the answer, writes localRow to the database and raises the alert.
 * m_showsStoredRow, m_saving and m_voterDetail together decide whether a save may start, while
 * m_loadGeneration makes the reply of an overtaken load count for nothing.
 */
#include "provider/voter_details_state.h"

#include "api/api_config.h"
#include "api/service_watch.h"
#include "constant/constant.h"
#include "data/attribute_list.h"
#include "data/blood_group.h"
#include "data/ethnicity.h"
#include "data/fitness_status.h"
#include "data/income_range.h"
#include "data/influence_type.h"
#include "data/local_status.h"
#include "data/political_parties.h"
#include "data/religion.h"
#include "data/residence_type.h"
#include "data/service_status.h"
#include "database/voter_database.h"
#include "platform/clock.h"
#include "platform/connectivity.h"
#include "platform/delay.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "service/alert_message.h"
#include "service/analytics.h"
#include "service/navigation.h"
#include "service/print.h"

#include <QRegularExpression>

namespace {

using ordered_json = nlohmann::ordered_json;

// An empty text stays "" in the JSON; null stands for a value that is absent, so the two remain
// distinct in the save body.
ordered_json textOrNull(const std::optional<QString> &text)
{
    return text ? ordered_json(text->toStdString()) : ordered_json(nullptr);
}

ordered_json text(const TextController &controller)
{
    return controller.text().toStdString();
}

// The value of `key` in the selected row, as JSON; null for none and for the empty row.
ordered_json keyOf(const VoterDetailsState::Selection &selection, const char *key)
{
    // Two layers are tested: the optional (nothing was stored) and the pointer in it (the stored
    // text matched no row). Both give null, so the second test must come after the first.
    if (!selection || !*selection)
        return nullptr;
    const auto it = (*selection)->find(key);
    return it == (*selection)->end() ? ordered_json(nullptr) : ordered_json(*it);
}

// A null or non-string value gives none, so localRow stores an absent answer as absent and not as
// an empty text.
std::optional<QString> textOf(const VoterDetailsState::Selection &selection, const char *key)
{
    const ordered_json v = keyOf(selection, key);
    if (!v.is_string())
        return std::nullopt;
    return QString::fromStdString(v.get<std::string>());
}

// A stored answer against its list: none stays none, else the first row whose `key`
// holds exactly the text, or the empty row.
VoterDetailsState::Selection resolve(const std::optional<QString> &stored, const ordered_json &list,
                                     const char *key = "title")
{
    // Leaving early keeps "nothing stored" apart from "stored but not in the list": the first is
    // an empty optional, the second an optional that holds a null pointer.
    if (!stored)
        return std::nullopt;
    return rowWhere(list, key, *stored);
}

// A whole decimal number with an optional sign, blanks around it allowed.
std::optional<int> wholeNumber(const QString &text)
{
    // The pattern names 0-9 outright, so Bangla digits are refused, as is an empty text.
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    const QString t = text.trimmed();
    if (!digits.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    // The pattern sets no limit on length; a number too large for int, such as 99999999999, fails
    // here and gives none.
    const int value = t.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Year, month and day as a calendar date, a month or day beyond its range carried into
// the next month or year (and one below it into the previous).
std::optional<QDate> rolledDate(int year, int month, int day)
{
    // Counting starts from 1 January because addMonths shortens a day that the target month lacks,
    // while the first exists in every month. Day 0 of month 13 in 1990 goes to 1 January 1991 and
    // then one day back, to 31 December 1990. Year 0 does not exist for QDate and gives none.
    const QDate start(year, 1, 1);
    if (!start.isValid())
        return std::nullopt;
    const QDate date = start.addMonths(month - 1).addDays(qint64(day) - 1);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// An ISO 8601 date, or date and time ("1990-01-05", "19900105", "1990-01-05T10:30:00Z").
// The date is taken as written; the time only has to be well formed.
std::optional<QDate> isoDate(const QString &text)
{
    // The year takes four to six digits and the dashes are optional, so "19900105" matches only
    // after the year group backs off from six digits to four: 1990, 01, 05. The time and zone
    // groups are not captured, so a zone offset does not move the date.
    static const QRegularExpression iso(QStringLiteral(
        "^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)"
        "(?:[T ](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,]\\d+)?)?)?\\s*(?:Z|[+-]\\d\\d(?::?\\d\\d)?)?)?$"));
    const QRegularExpressionMatch m = iso.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    return rolledDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

} // namespace

VoterDetailsState::VoterDetailsState(VoterModel voter, std::shared_ptr<VoterDatabase> voterDatabase, QObject *parent)
    : QObject(parent), m_voter(std::move(voter)), m_voterDatabase(std::move(voterDatabase))
{
    // These defaults reach the real service and session; the setters below replace them, and must
    // do so before the load or save that should use the replacement. The user id is a function so
    // that it is read when a save starts, not when the screen opens.
    m_downloader = [](QObject *context, const QString &path, QObject *receiver, ApiDataCallback done) {
        getAndDecryptApiDataAsMap(context, path, receiver, std::move(done));
    };
    m_poster = [](QObject *context, const QString &path, const nlohmann::ordered_json &body, QObject *receiver,
                  Http::ResponseCallback done) { Http::postWithStatus(context, path, body, receiver, std::move(done)); };
    m_userId = [] { return AppRoot::read<ProviderAuth>().userId(); };
}

VoterDetailsState::~VoterDetailsState() = default;

void VoterDetailsState::setDownloader(Downloader downloader)
{
    m_downloader = std::move(downloader);
}

void VoterDetailsState::setPoster(Poster poster)
{
    m_poster = std::move(poster);
}

void VoterDetailsState::setUserIdSource(std::function<qint64()> userId)
{
    m_userId = std::move(userId);
}

std::optional<QString> VoterDetailsState::imageAddress() const
{
    // Without this test a voter without a photo would get the bare service address. The path is
    // appended as it stands, with no separator added.
    if (!m_imageUrl)
        return std::nullopt;
    return ApiConfig::apiBaseUrl() + *m_imageUrl;
}

void VoterDetailsState::setLoading(bool loading)
{
    // The signal goes out even when the flag keeps its value: a load that started with the stored
    // row on screen ends with false set over false, and its listeners still need the rebuild.
    m_isLoading = loading;
    Q_EMIT changed();
}

void VoterDetailsState::selectParty(const Row &row)
{
    // Only the address is kept, so the row has to outlive this object. A row of the shared list
    // does; a copy made by the caller would leave the pointer dangling.
    m_party = &row;
    Q_EMIT changed();
}

// --- Loading ------------------------------------------------------------------------------

std::optional<QString> VoterDetailsState::title() const
{
    // A loaded record decides even when its own name is absent: the result is then none, not the
    // list row's name. Before the first load has ended there is no title at all.
    if (m_voterDetail)
        return m_voterDetail->nameBn;
    if (m_showsStoredRow)
        return m_voter.nameBn;
    return std::nullopt;
}

void VoterDetailsState::getVoterDetails()
{
    // Each call takes the next number and its reply compares it. If a refresh starts load 2 while
    // load 1 is running, the reply to load 1 finds 1 != 2 and returns without changing a text, a
    // flag or the waiting retry, and without emitting loadFinished.
    const int generation = ++m_loadGeneration;
    // A stored row on screen stays while the record is asked for again.
    if (!m_showsStoredRow)
        setLoading(true);
    const QString path = loadPathPrefix + QString::number(m_voter.id);
    // The load waiting for the service is this one now; should it fail, it waits again.
    ServiceWatch::cancelRetry(this);
    m_downloader(m_context.data(), path, this, [this, generation](ApiResult<nlohmann::json> result) {
        if (generation != m_loadGeneration)
            return; // a newer load is under way
        // Read before any alert is raised or listener is called, so that a return of the service
        // during those steps counts as later than this failure and the retry is not missed.
        const quint64 failedAt = ServiceWatch::instance().backCount();
        // The download has raised its own alert.
        if (!result.ok()) {
            Print::throttled(QStringLiteral("Error loading voter %1: ").arg(m_voter.id) + result.error->text());
            showStoredRow(failedAt);
            Q_EMIT loadFinished(false);
            return;
        }
        try {
            // Reading and applying share one try block, so an exception from either is handled as
            // an unreadable record.
            applyRecord(VoterDetailModel::fromJson(result.value));
        } catch (const std::exception &e) {
            // Unlike a failed download, nobody has told the worker yet: say so.
            Print::throttled(QStringLiteral("Voter record %1 unreadable: %2").arg(m_voter.id).arg(QString::fromUtf8(e.what())));
            // applyRecord stores the record before it fills the texts, so an exception midway
            // could leave one behind. It is dropped before the alert goes up.
            m_voterDetail.reset();
            if (m_context && isDisplayed(m_context.data()))
                AlertMessage::error(m_context.data(), unreadableRecordText);
            showStoredRow(failedAt);
            Q_EMIT loadFinished(false);
            return;
        }
        // Cleared after applyRecord has succeeded, so isEditable stays false while the texts are
        // being replaced. applyRecord's own changed() still sees the old flag; the one from
        // setLoading below shows the final state.
        m_showsStoredRow = false;
        Analytics::logVoterSlipGenerate(QString::number(m_voter.id));
        setLoading(false);
        Q_EMIT loadFinished(true);
    });
}

void VoterDetailsState::showStoredRow(quint64 failedAt)
{
    // When a repeated attempt fails the texts already hold the stored row, so they are not filled
    // a second time.
    if (!m_showsStoredRow)
        applyStoredRow();
    // The texts are the stored row's now: the record they replaced is not on screen, and
    // nothing of it (its photo, its answers, its id for a photo card) may be taken as shown.
    m_voterDetail.reset();
    m_showsStoredRow = true;
    retryWhenServiceBack(failedAt);
    setLoading(false);
}

void VoterDetailsState::retryWhenServiceBack(quint64 failedAt)
{
    // The wait is registered under this object, the same key that getVoterDetails cancels. A
    // failed retry passes through showStoredRow and registers again, so the cycle goes on until a
    // load succeeds.
    ServiceWatch::retryWhenBack(
        this,
        [this] {
            Print::throttled(QStringLiteral("The service answers again: voter %1 loads again").arg(m_voter.id));
            getVoterDetails();
        },
        failedAt);
}

// Touches the texts, the photo and the answers but neither m_voterDetail nor m_showsStoredRow;
// showStoredRow sets those afterwards. Called alone, it does not make the screen read-only.
void VoterDetailsState::applyStoredRow()
{
    const VoterModel &row = m_voter;
    const auto fill = [](TextController &controller, const std::optional<QString> &value) {
        controller.setText(value.value_or(QString()));
    };
    m_voterNo.setText(row.voterNo);
    fill(m_name, row.name);
    fill(m_nameBn, row.nameBn);
    fill(m_father, row.father);
    fill(m_fatherBn, row.fatherBn);
    fill(m_mother, row.mother);
    fill(m_motherBn, row.motherBn);
    fill(m_dob, row.dob);
    fill(m_serialNo, row.serialNo);
    // Booth number and comments are not taken from the list row, so they are emptied; otherwise
    // those of an earlier loaded record would stand beside this row's texts.
    m_boothNo.setText(QString());
    m_comments.setText(QString());
    fill(m_voteCenter, row.center ? row.center : row.areaName);
    m_imageUrl.reset();
    // The roll keeps the party the last save sent as "voteFor".
    m_party = resolve(row.voteFor, politicalPartiesList(), "full_name");
    // Party is the one answer taken from the stored row. The other nine become none, so that no
    // survey answer of a replaced record is shown with it.
    m_religion = m_residence = m_location = m_influence = m_fitness = m_service = m_income = m_ethnicity =
        m_bloodGroup = std::nullopt;
    Q_EMIT changed();
}

void VoterDetailsState::applyRecord(const VoterDetailModel &record)
{
    // The whole record is kept, not just what is shown: saveBody and localRow take from it the
    // values that have no edit text, such as occupation, ward, phones and addresses.
    m_voterDetail = record;
    const auto fill = [](TextController &controller, const std::optional<QString> &value) {
        controller.setText(value.value_or(QString()));
    };
    fill(m_voterNo, record.voterNo);
    fill(m_name, record.name);
    fill(m_nameBn, record.nameBn);
    fill(m_father, record.father);
    fill(m_fatherBn, record.fatherBn);
    fill(m_mother, record.mother);
    fill(m_motherBn, record.motherBn);
    fill(m_dob, record.dob);
    fill(m_boothNo, record.boothNo);
    fill(m_serialNo, record.serialNo);
    // An empty name counts as given.
    fill(m_voteCenter, record.voteCenterName ? record.voteCenterName
                       : record.areaName     ? record.areaName
                                             : record.center);

    // Reset first, so a record without a photo does not keep the previous one. An empty path is
    // treated as no photo, which lets imageAddress return none.
    m_imageUrl.reset();
    if (record.imageUrl && !record.imageUrl->isEmpty())
        m_imageUrl = record.imageUrl;

    if (const auto &info = record.additionalInfo) {
        // Party is matched by "full_name" and the other answers by "title", the same keys saveBody
        // reads. A text found in its list therefore goes back unchanged in the next save; changing
        // a key in one place only would break that round trip.
        m_party = resolve(info->politicalSupport, politicalPartiesList(), "full_name");
        m_religion = resolve(info->religion, religionsList());
        m_bloodGroup = resolve(info->bloodGroup, bloodGroupList());
        m_fitness = resolve(info->physicalCondition, fitnessOptionsList());
        m_service = resolve(info->serviceStatus, serviceStatuList());
        m_residence = resolve(info->residenceStatus, residenceTypeList());
        m_influence = resolve(info->socialInfluence, influenceTypeList());
        m_location = resolve(info->currentLocation, locationStatusList());
        m_income = resolve(info->incomeRange, incomeRangeList());
        m_ethnicity = resolve(info->ethnicity, ethnicityList());
        if (info->comments) {
            const QString trimmed = info->comments->trimmed();
            if (!trimmed.isEmpty())
                m_comments.setText(trimmed);
        }
    }
    Q_EMIT changed();
}

// --- Date of birth --------------------------------------------------------------------------

QDate VoterDetailsState::initialDateOfBirth(const QString &text, const QDateTime &now)
{
    // 6570 days ignores leap days, so the result falls a few days short of 18 years: from 15 June
    // 2024 it is 20 June 2006, since five leap days lie between.
    const QDate fallback = now.addDays(-fallbackAgeDays).date();
    std::optional<QDate> date;
    // A slash settles the format. "5/1/1990" is day, month, year and gives 5 January 1990; "5/1"
    // or "5/x/1990" goes to the fallback and is not tried as an ISO date.
    if (text.contains(QLatin1Char('/'))) {
        const QStringList parts = text.split(QLatin1Char('/'));
        if (parts.size() == 3) {
            const auto day = wholeNumber(parts[0]);
            const auto month = wholeNumber(parts[1]);
            const auto year = wholeNumber(parts[2]);
            if (day && month && year)
                date = rolledDate(*year, *month, *day);
        }
    } else {
        date = isoDate(text);
    }
    return date.value_or(fallback);
}

QString VoterDetailsState::formatDateOfBirth(const QDate &date)
{
    // Day and month are padded to two digits, the year is not: 5 January 1990 becomes
    // "05/01/1990". initialDateOfBirth reads this form back to the same date.
    return QStringLiteral("%1/%2/%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year());
}

VoterDetailsState::DatePickerRange VoterDetailsState::dateOfBirthPicker() const
{
    // The clock is read once, so the fallback date and the upper limit belong to the same day even
    // around midnight. On 15 June 2024 the range runs from 1 January 1900 to 1 January 2011.
    const QDateTime now = Clock::now();
    return {firstDateOfBirth(), initialDateOfBirth(m_dob.text(), now), lastDateOfBirth(now.date())};
}

void VoterDetailsState::setDateOfBirth(const std::optional<QDate> &chosen, const QDate &initial)
{
    // Closing the picker without a choice still rewrites the text in the padded form: "5/1/1990"
    // becomes "05/01/1990".
    m_dob.setText(formatDateOfBirth(chosen.value_or(initial)));
}

// --- Saving -----------------------------------------------------------------------------------

nlohmann::ordered_json VoterDetailsState::saveBody(qint64 userId) const
{
    // An empty record takes the place of a missing one, so the body can be built before a load. It
    // is static because r refers to it. savePerson does not get this far without a record.
    static const VoterDetailModel none{};
    const VoterDetailModel &r = m_voterDetail ? *m_voterDetail : none;

    ordered_json info = ordered_json::object();
    // The one party choice is sent twice, here as "voteFor" and below as "politicalSupport", so
    // the two cannot disagree. "voteFor" is also the name under which localRow keeps it.
    info["voteFor"] = keyOf(m_party, "full_name");
    info["religion"] = keyOf(m_religion, "title");
    info["residenceStatus"] = keyOf(m_residence, "title");
    info["currentLocation"] = keyOf(m_location, "title");
    info["politicalSupport"] = keyOf(m_party, "full_name");
    info["socialInfluence"] = keyOf(m_influence, "title");
    info["physicalCondition"] = keyOf(m_fitness, "title");
    info["serviceStatus"] = keyOf(m_service, "title");
    info["incomeRange"] = keyOf(m_income, "title");
    info["ethnicity"] = keyOf(m_ethnicity, "title");
    info["bloodGroup"] = keyOf(m_bloodGroup, "title");
    // Comments are trimmed here, as they are on loading; the other edit texts are sent exactly as
    // typed.
    info["comments"] = m_comments.text().trimmed().toStdString();
    info["userId"] = userId;
    info["voterId"] = r.id;
    info["areaCode"] = textOrNull(r.constituencyId);

    // A list the record lacks is sent as an empty array, not as null.
    const auto list = [](const auto &items) {
        ordered_json out = ordered_json::array();
        if (items)
            for (const auto &item : *items)
                out.push_back(item.toJson());
        return out;
    };

    ordered_json body = ordered_json::object();
    body["id"] = r.id;
    body["serialNo"] = text(m_serialNo);
    body["voterNo"] = text(m_voterNo);
    body["nameBn"] = text(m_nameBn);
    body["name"] = text(m_name);
    body["fatherBn"] = text(m_fatherBn);
    body["father"] = text(m_father);
    body["motherBn"] = text(m_motherBn);
    body["mother"] = text(m_mother);
    body["occupation"] = textOrNull(r.occupation);
    body["dob"] = text(m_dob);
    body["address"] = textOrNull(r.address);
    body["divisionBn"] = textOrNull(r.divisionBn);
    body["districtBn"] = textOrNull(r.districtBn);
    body["constituencyId"] = textOrNull(r.constituencyId);
    body["constituencyName"] = textOrNull(r.constituencyName);
    body["cityNameBn"] = textOrNull(r.cityNameBn);
    body["upazillaNameBn"] = textOrNull(r.upazillaNameBn);
    body["unionNameBn"] = textOrNull(r.unionNameBn);
    body["postNameBn"] = textOrNull(r.postNameBn);
    body["wardNo"] = textOrNull(r.wardNo);
    // Centre and area come from the record and not from the voteCenter text, which may be showing
    // voteCenterName instead.
    body["center"] = textOrNull(r.center);
    body["areaName"] = textOrNull(r.areaName);
    body["boothNo"] = text(m_boothNo);
    // Taken from m_imageUrl, so a record whose photo path was "" sends null.
    body["imageUrl"] = textOrNull(m_imageUrl);
    // The outer object is sent even when the record has no relation; its "relation" is then null.
    body["userVoterRelation"] =
        ordered_json{{"relation", r.userVoterRelation ? textOrNull(r.userVoterRelation->relation) : nullptr}};
    body["additionalInfo"] = std::move(info);
    body["phones"] = list(r.phones);
    body["addresses"] = list(r.addresses);
    body["socialMedias"] = list(r.socialMedias);
    body["userInfo"] = r.userInfo ? r.userInfo->toJson() : ordered_json(nullptr);
    return body;
}

VoterModel VoterDetailsState::localRow() const
{
    static const VoterDetailModel none{};
    const VoterDetailModel &r = m_voterDetail ? *m_voterDetail : none;
    VoterModel row;
    row.id = r.id;
    // An edit text that was emptied is stored as an empty text, not as absent. The fields without
    // an edit text are copied from the record further down.
    row.serialNo = m_serialNo.text();
    row.voterNo = m_voterNo.text();
    row.nameBn = m_nameBn.text();
    row.name = m_name.text();
    row.fatherBn = m_fatherBn.text();
    row.father = m_father.text();
    row.motherBn = m_motherBn.text();
    row.mother = m_mother.text();
    row.dob = m_dob.text();
    row.occupation = r.occupation;
    row.address = r.address;
    row.divisionBn = r.divisionBn;
    row.districtBn = r.districtBn;
    row.constituencyId = r.constituencyId;
    row.constituencyName = r.constituencyName;
    row.cityNameBn = r.cityNameBn;
    row.upazillaNameBn = r.upazillaNameBn;
    row.unionNameBn = r.unionNameBn;
    row.postNameBn = r.postNameBn;
    row.wardNo = r.wardNo;
    row.center = r.center;
    row.areaName = r.areaName;
    row.ocrText = r.ocrText;
    // The centre id is carried over from the list row the screen was opened with, not from the
    // loaded record.
    row.centerId = m_voter.centerId;
    // Stored under the party's "full_name", the key applyStoredRow uses to find the party again
    // when this row is shown later.
    row.voteFor = textOf(m_party, "full_name");
    return row;
}

VoterDetailsState::SaveVerdict VoterDetailsState::judgeSaveReply(const Http::Response &response)
{
    // No JSON value, or one that is not an object, returns the default verdict, which is failed.
    if (!response.value || !response.value->is_object())
        return {};
    const nlohmann::json &reply = *response.value;
    const auto status = reply.find("status");
    // A null "status" counts as absent, and then the HTTP code decides: 200 and 201 are saved, any
    // other code, 204 included, is failed.
    if (status == reply.end() || status->is_null())
        return response.status == 200 || response.status == 201 ? SaveVerdict{SaveOutcome::saved, {}, {}}
                                                                 : SaveVerdict{};
    // From here on a "status" is present and the HTTP code no longer matters. {"status": 500,
    // "requestId": 17} sent with code 200 is refused, with this default title and the text
    // "Request ID: 17". An "error" that is neither text nor null turns the verdict into failed.
    QString title = QStringLiteral("দুঃখিত");
    const auto error = reply.find("error");
    if (error != reply.end() && !error->is_null()) {
        if (!error->is_string())
            return {};
        title = QString::fromStdString(error->get<std::string>());
    }
    // A missing or null id is shown as the word null. An id that is not text is written out as
    // JSON, with invalid UTF-8 replaced so that dump does not throw.
    QString requestId = QStringLiteral("null");
    const auto id = reply.find("requestId");
    if (id != reply.end() && !id->is_null())
        requestId = id->is_string() ? QString::fromStdString(id->get<std::string>())
                                    : QString::fromStdString(id->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    return {SaveOutcome::refused, title, requestIdPrefix + requestId};
}

void VoterDetailsState::alertWhileDisplayed(const std::function<void(QObject *)> &show)
{
    // The test is made when the alert is due, not when the work began, since the worker may have
    // left the screen while a request or a delay was running.
    if (isDisplayed(m_context))
        show(m_context.data());
}

void VoterDetailsState::savePerson()
{
    // Tested before the record and the running save, so that the worker gets a reason; the return
    // further down is silent.
    if (m_showsStoredRow) {
        // Nothing is sent: see the class comment. A record loaded before a reload failed
        // does not count: the texts now hold the stored row, without its answers, comments
        // and photo. The worker hears why, in the client's words when the service or the
        // network is gone.
        alertWhileDisplayed([](QObject *context) {
            if (!Connectivity::isOnline())
                AlertMessage::error(context, NoReplyText::noInternet, NoReplyText::noInternetTitle);
            else if (ServiceWatch::instance().isUnreachable())
                AlertMessage::error(context, NoReplyText::server, NoReplyText::serverTitle);
            else
                AlertMessage::error(context, storedRowNotSavedText);
        });
        return;
    }
    if (!m_voterDetail || m_saving)
        return;
    // Without a user id source the save goes out with id 0.
    const qint64 userId = m_userId ? m_userId() : 0;
    // Set before posting, so that a second tap, or a poster that answers at once, meets the right
    // state. onSaveReply clears it.
    m_saving = true;
    setLoading(true);
    const QString path = savePathPrefix + QString::number(m_voterDetail->id);
    try {
        m_poster(m_context.data(), path, saveBody(userId), this,
                 [this](Http::Response response) { onSaveReply(response); });
    } catch (const std::exception &e) {
        // A body the client refuses to send (text that is not UTF-8).
        Print::throttled(QStringLiteral("Voter save not sent: ") + QString::fromUtf8(e.what()));
        // An empty response is judged failed. Going through onSaveReply also clears m_saving and
        // the loading flag, which would otherwise block every later save and leave the loading
        // view up.
        onSaveReply(Http::Response{});
    }
}

void VoterDetailsState::onSaveReply(const Http::Response &response)
{
    // Both flags are cleared before the reply is judged, so listeners of saveFinished may start
    // another save at once.
    m_saving = false;
    setLoading(false);
    const SaveVerdict verdict = judgeSaveReply(response);
    switch (verdict.outcome) {
    case SaveOutcome::saved: {
        QString error;
        // Without an open database this counts as not updated. The service has the change all the
        // same, so the outcome remains saved and just the local flag and the alert differ.
        const bool updated = m_voterDatabase && m_voterDatabase->updateVoter(localRow(), &error);
        if (!updated)
            Print::throttled(QStringLiteral("Voter %1 saved, centre row not rewritten: %2")
                                 .arg(m_voterDetail ? m_voterDetail->id : 0)
                                 .arg(error.isEmpty() ? QStringLiteral("no matching row") : error));
        // The alert waits for the set duration and is bound to this object. It captures the plain
        // flag, as the local verdict is gone by then, and checks again whether the screen is
        // displayed.
        Delay::after(Constant::duration, this, [this, updated] {
            alertWhileDisplayed([updated](QObject *context) {
                if (updated)
                    AlertMessage::success(context, savedText);
                else
                    AlertMessage::error(context, localUpdateFailedText);
            });
        });
        Q_EMIT saveFinished(verdict.outcome, updated);
        return;
    }
    case SaveOutcome::refused:
        // Capturing the verdict by reference works because alertWhileDisplayed runs the function
        // before it returns.
        alertWhileDisplayed([&verdict](QObject *context) { AlertMessage::error(context, verdict.text, verdict.title); });
        break;
    case SaveOutcome::failed:
        // A request that got no answer at all (no network, the service gone, a dropped
        // connection, a reply that is not text) has been told by the client already; a
        // second alert would only repeat it. A refusal keeps both: the service's own words
        // in the snack bar, ours in the alert.
        if (!(response.status == 0 && response.reported))
            alertWhileDisplayed([](QObject *context) { AlertMessage::error(context, saveFailedText); });
        break;
    }
    // Refused and failed saves both end here with false, as the local row was not touched; a done
    // save has returned above with its own flag.
    Q_EMIT saveFinished(verdict.outcome, false);
}
