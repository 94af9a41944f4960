/*
 * Feeds arbitrary bytes to the app's readers, one entry for each kind of outside input, and checks
 * promises that must hold whatever the bytes are. find() picks an entry by name from the table in
 * all(), and the entry gets the raw bytes. Many entries share one path: outsideJson() refuses text
 * that is too deep or malformed, then eachRecord() runs a reader over the records. A refusal ends
 * the work quietly, while std::abort() marks a broken promise. An exception that an entry does not
 * catch leaves it and counts as a finding too, so what stands outside a try block matters.
 */
#include "fuzz_entries.h"

#include "api/encrypted_data.h"
#include "api/http.h"
#include "api/utf8_check.h"
#include "config/settings.h"
#include "model/candidate_model.h"
#include "model/constituency_result_model.h"
#include "model/lookup.h"
#include "model/result_model.h"
#include "model/voter_detail_model.h"
#include "model/voter_model.h"
#include "model/voter_reply_reader.h"
#include "platform/json_depth.h"
#include "platform/map/tile_source.h"
#include "provider/contributors_state.h"
#include "provider/emergency_contacts_state.h"
#include "provider/enroll_form_state.h"
#include "provider/my_profile_state.h"
#include "provider/overview_document.h"
#include "provider/provider_auth.h"
#include "provider/result_display.h"
#include "provider/voter_data_status_state.h"
#include "provider/result_logic.h"
#include "service/candidate_sheet.h"
#include "service/csv_reader.h"
#include "service/election_service_records.h"
#include "service/hive_frame.h"
#include "service/loader/map_tree_loader.h"
#include "service/local_function.h"
#include "service/local_save.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QString>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

namespace fuzz_entries {

namespace {

// Makes a deep copy, so the result does not depend on how long the caller's view lives.
QByteArray bytesOf(std::string_view bytes)
{
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

// Outside JSON as the app reads it: refused beyond the nesting limit, else parsed.
std::optional<nlohmann::json> outsideJson(std::string_view bytes)
{
    // The depth is checked on the raw text, before a tree exists, so that readers and dump() do
    // not recurse through arbitrary nesting.
    if (jsonTooDeepAt(bytes))
        return std::nullopt;
    // The last argument turns parse exceptions off, and malformed text comes back as a discarded
    // value. The text "null" is well-formed, so it yields an optional that holds a JSON null, and
    // the readers have to cope with it.
    nlohmann::json value = nlohmann::json::parse(bytes, nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

// Each element of a list (or the value itself) through `read`; refusals are the
// readers' ordinary answers.
template <typename Read>
void eachRecord(const nlohmann::json &value, Read read)
{
    // The try block is around a single record, so a refused one does not hide those after it: in a
    // list of three with a bad second, the third is still read.
    auto one = [&read](const nlohmann::json &record) {
        try {
            read(record);
        } catch (const std::exception &) {
        }
    };
    if (value.is_array()) {
        for (const auto &record : value)
            one(record);
    } else {
        one(value);
    }
}

// A box frame around `body`: the checksum is made here, so that mutations reach the
// decoder instead of stopping at the checksum. None when the frame would be too large.
std::optional<QByteArray> frameAround(std::string_view body)
{
    // The limit of 16,777,216 bytes is checked before the size is narrowed to 32 bits, so the
    // length below cannot wrap.
    if (body.size() > (1u << 24))
        return std::nullopt;
    // The length counts itself and the checksum, four bytes each. A body of 3 bytes gives 11,
    // written lowest byte first as 0B 00 00 00.
    const quint32 length = quint32(body.size() + 8);
    QByteArray frame;
    frame.reserve(qsizetype(length));
    for (int i = 0; i < 4; ++i)
        frame.append(char((length >> (8 * i)) & 0xFF));
    frame.append(body.data(), qsizetype(body.size()));
    // The checksum covers the length field and the body, so it must be taken before its own four
    // bytes are appended.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(frame.constData()), uInt(frame.size()));
    for (int i = 0; i < 4; ++i)
        frame.append(char((crc >> (8 * i)) & 0xFF));
    if (HiveFrame::validLength(frame.constData(), frame.size(), 0) != length)
        return std::nullopt;
    return frame;
}

void boxFrame(std::string_view body)
{
    const auto frame = frameAround(body);
    if (!frame)
        return;
    // The catch takes the decoder's refusals only; std::abort() throws nothing, so a mismatch
    // between the two readings still ends the process. A frame that deletes its key is encoded
    // with a null value pointer.
    try {
        const HiveFrame::Decoded decoded = HiveFrame::decode(frame->constData(), quint32(frame->size()));
        // What was read can be written again.
        const QByteArray again = HiveFrame::encode(decoded.key, decoded.deletes ? nullptr : &decoded.value);
        (void)HiveFrame::decode(again.constData(), quint32(again.size()));
        // The typed reading holds what the text reading holds.
        if (decoded.typed && decoded.typed->isMap() != decoded.value.is_object())
            std::abort();
    } catch (const std::exception &) {
    }
}

// The plaintext of a sealed download: the archive, its document, the voter records.
void sealedPayload(std::string_view bytes)
{
    std::string text;
    // Only ApiError is an ordinary refusal of the archive; another exception type escapes. The
    // unpacked text then has to pass the same depth and syntax checks as plain JSON.
    try {
        text = unzipJson(nullptr, bytesOf(bytes));
    } catch (const ApiError &) {
        return;
    }
    if (const auto value = outsideJson(text))
        eachRecord(*value, [](const nlohmann::json &r) { (void)VoterModel::fromJson(r).toJson(); });
}

void utf8(std::string_view bytes)
{
    // Malformed input has to go first, because fromUtf8() puts replacement characters in its place
    // and the counts would no longer describe the same text. A four-byte character counts as two
    // units in both.
    if (firstInvalidUtf8(bytes))
        return;
    // Two ways of counting must agree on well-formed text.
    if (utf16Length(bytes) != std::size_t(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).size()))
        std::abort();
}

void csv(std::string_view bytes)
{
    if (firstInvalidUtf8(bytes))
        return;
    const QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    // The number reading gets every cell, whatever its column, so it also meets empty cells,
    // headings and plain words.
    for (const CsvRow &row : readCsv(text))
        for (const QString &cell : row)
            (void)csvNumberText(cell);
}

void candidateSheet(std::string_view bytes)
{
    // Both ways of treating cells read the same bytes, and a refusal by one still lets the other
    // run. When the seat is found, its row goes on to the candidate model, which may refuse it.
    for (const auto cells : {CandidateSheet::Cells::AsRead, CandidateSheet::Cells::Trimmed}) {
        QString error;
        const auto sheet = CandidateSheet::read(bytesOf(bytes), cells, &error);
        if (!sheet)
            continue;
        if (const CandidateRow *row = CandidateSheet::findSeat(sheet->rows, QStringLiteral("1"), QStringLiteral("ঢাকা-১"))) {
            try {
                (void)CandidateModel::fromJson(row->toJson());
            } catch (const std::exception &) {
            }
        }
    }
}

void lookup(std::string_view bytes)
{
    // Writing back what was read runs toJson() on the values that fromJson() accepted, odd ones
    // included.
    if (const auto value = outsideJson(bytes))
        eachRecord(*value, [](const nlohmann::json &r) { (void)Lookup::fromJson(r).toJson(); });
}

void voter(std::string_view bytes)
{
    // The same record reading as in sealedPayload(), but without the archive, so mutations need
    // not keep a valid archive to reach it.
    if (const auto value = outsideJson(bytes))
        eachRecord(*value, [](const nlohmann::json &r) { (void)VoterModel::fromJson(r).toJson(); });
}

void voterDetail(std::string_view bytes)
{
    if (const auto value = outsideJson(bytes))
        eachRecord(*value, [](const nlohmann::json &r) { (void)VoterDetailModel::fromJson(r).toJson(); });
}

// Everything the result screens work out from rows that the load accepted.
void showResult(const ResultModel &r)
{
    (void)result_display::tileSummary(r);
    (void)result_display::allianceTotals(r);
    (void)result_logic::partyRanking(r);
    (void)bnpJotResultPercent(r);
    (void)tessaranJotResultPercent(r);
}

void resultRecords(std::string_view bytes)
{
    const auto value = outsideJson(bytes);
    if (!value)
        return;
    // The shape of the value picks the case: a list is taken as the seats of the country, an
    // object as the three result lists of one constituency.
    if (value->is_array()) {
        QList<ConstituencyResultModel> seats;
        // Reading and checkCounts() may refuse the rows. The sums after this block stand outside a
        // try, so a throw there escapes: rows that passed the check must add up.
        try {
            for (const auto &seat : *value)
                seats.append(ConstituencyResultModel::fromJson(seat));
            result_logic::checkCounts(seats);
        } catch (const std::exception &) {
            return;
        }
        // Accepted rows sum without a failure.
        showResult(result_logic::countrySum(seats));
        (void)result_logic::totalCenter(seats);
        (void)result_logic::totalEnrolled(seats);
        (void)result_logic::totalSubmitted(seats);
        return;
    }
    if (!value->is_object())
        return;
    QList<ResultModel> rows;
    QList<ResultModel> centres;
    try {
        // The order of the keys matters. `centres` is cleared for each list and so ends up with
        // the centerResult rows alone, which constituencySum() needs, while `rows` gathers all
        // three. With 2, 3 and 4 rows, `rows` holds 9 and `centres` 4. One missing list refuses
        // the whole value.
        for (const char *key : {"districtResult", "upazillaResult", "centerResult"}) {
            const auto it = value->find(key);
            if (it == value->end() || !it->is_array())
                return;
            centres.clear();
            for (const auto &row : *it)
                centres.append(ResultModel::fromJson(row));
            result_logic::checkCounts(centres);
            rows += centres;
        }
    } catch (const std::exception &) {
        return;
    }
    for (const ResultModel &row : rows)
        showResult(row);
    showResult(result_logic::constituencySum(centres, {}, QStringLiteral("1")));
}

// The preferences file as the app finds it at start: any content, never an exception.
// The caller has pointed the standard folders somewhere disposable.
void preferences(std::string_view bytes)
{
    const QString folder = QFileInfo(LocalSave::preferencesPath()).absolutePath();
    // The whole folder is deleted so that no file of an earlier input remains, which is why it
    // must not be a real user's folder.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QFile file(LocalSave::preferencesPath());
    // Failing to open the file says nothing about the input: the surroundings are broken, and
    // going on would test nothing.
    if (!file.open(QIODevice::WriteOnly))
        std::abort();
    file.write(bytes.data(), qint64(bytes.size()));
    file.close();
    // The reset comes after the file is closed and before the first get(), so reading starts from
    // the complete new content. The set() further down then has to work on top of whatever that
    // content was.
    LocalSave::resetForTests();
    (void)LocalSave::get(QStringLiteral("lookUpDataDownloadedDateTime"));
    (void)LocalSave::keys();
    LocalSave::set(QStringLiteral("centerDataDownloadedDateTime_1"), QStringLiteral("2025-01-01 10:00:00.000"));
    LocalSave::resetForTests();
}

void settings(std::string_view bytes)
{
    // The result and the error text are dropped: a refusal is fine, and only a crash or an
    // escaping exception counts.
    QString error;
    (void)Settings::fromJson(bytesOf(bytes), &error);
}

// A service reply as the API client reads it; the value is copied and printed as the
// session load and the request log do.
void serviceReply(std::string_view bytes)
{
    if (firstInvalidUtf8(bytes))
        return;
    const Http::Reply reply = Http::readBody(bytes);
    if (!reply)
        return;
    // The replace handler makes dump() substitute invalid UTF-8 in a string, where the default
    // handler would throw.
    const nlohmann::json copy = *reply;
    (void)copy.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

// ---------------------------------------------------------------- overview tree

// What a read tree promises: something to show, and its seat list.
void checkOverview(const OverviewDocument &d, bool fromReply)
{
    // Usability is demanded only of a tree that came from an accepted reply; overviewStored()
    // passes false, as its bytes are arbitrary. The seat list must match the tree's constituencies
    // in number in both cases.
    if (fromReply && !OverviewDocument::isUsable(d.tree))
        std::abort();
    if (d.seats.size() != MapTreeLoader::getAllConstituencies(d.tree).size())
        std::abort();
}

// The decrypted reply of the overview tree (UTF-8 checked by the unpacking before it).
// What is kept of an accepted reply must read back, as the next start without the
// service reads it, as the same tree: one rule online and offline.
void overviewTree(std::string_view bytes)
{
    if (firstInvalidUtf8(bytes))
        return;
    std::optional<OverviewDocument> online;
    // Here an ApiError is a normal refusal. Further down, once the reply is accepted, the same
    // exception from fromStored() means that the kept copy cannot be read back, and it aborts.
    try {
        online = OverviewDocument::fromReply(std::string(bytes));
    } catch (const ApiError &) {
        return;
    }
    checkOverview(*online, true);
    if (!online->stored)
        std::abort();
    const QByteArray &frame = online->stored->frame;
    // Decoding stands outside a try because the frame was just written by the app's own code, so a
    // format error here is a finding.
    const HiveFrame::Decoded decoded = HiveFrame::decode(frame.constData(), quint32(frame.size()));
    // The typed reading is used when the frame gave one; otherwise the value is converted from the
    // decoded JSON. overviewStored() chooses in the same way.
    const BoxValue stored = decoded.typed ? *decoded.typed : BoxValue::fromBoxJson(decoded.value);
    try {
        const OverviewDocument offline = OverviewDocument::fromStored(stored);
        checkOverview(offline, true);
        // The trees are compared through their stored form: writing the offline tree again must
        // give the value that was kept.
        if (OverviewDocument::storedForm(offline.tree) != online->stored->value)
            std::abort();
    } catch (const ApiError &) {
        std::abort();
    }
}

// The stored copy: a box frame whose value is read back with its keys as written, then
// read as the tree an offline start reads.
void overviewStored(std::string_view body)
{
    const auto frame = frameAround(body);
    if (!frame)
        return;
    HiveFrame::Decoded decoded;
    // Each stage has its own try with its own exception type, so that an unexpected type from one
    // stage is not mistaken for a refusal by another.
    try {
        decoded = HiveFrame::decode(frame->constData(), quint32(frame->size()));
    } catch (const HiveFrame::FormatError &) {
        return;
    }
    BoxValue stored;
    try {
        stored = decoded.typed ? *decoded.typed : BoxValue::fromBoxJson(decoded.value);
    } catch (const std::runtime_error &) {
        return; // nested beyond what the value model takes: HiveDatabase::getValue throws too
    }
    try {
        checkOverview(OverviewDocument::fromStored(stored), false);
    } catch (const ApiError &) {
    }
}

// ---------------------------------------------------------------- service lists

void contributors(std::string_view bytes)
{
    // The area list is built outside a try and from any JSON value, so it must also cope with a
    // number, a string or null without throwing. Only the role check runs under eachRecord().
    const auto value = outsideJson(bytes);
    if (!value)
        return;
    (void)ContributorsState::distinctSortedAreas(*value).dump();
    eachRecord(*value, [](const nlohmann::json &r) { (void)ContributorsState::hasRole(r); });
}

void emergencyContacts(std::string_view bytes)
{
    const auto value = outsideJson(bytes);
    if (!value)
        return;
    const auto records = EmergencyContactsState::recordsOf(*value);
    if (!records)
        return;
    QStringList types;
    // The type is appended after getForceType() returns, so a record it refuses adds nothing to
    // the list.
    eachRecord(*records, [&types](const nlohmann::json &r) { types.append(EmergencyContactsState::getForceType(r)); });
    (void)EmergencyContactsState::distinctSorted(types);
}

void pollingAgents(std::string_view bytes)
{
    // Both calls share one record's try, so when agentRow() refuses a record its initial is not
    // worked out.
    if (const auto value = outsideJson(bytes))
        eachRecord(*value, [](const nlohmann::json &r) {
            (void)ElectionRecords::agentRow(r).dump();
            (void)ElectionRecords::initialOf(ElectionRecords::textOr(r, "fullName", QString()));
        });
}

void enrolmentOptions(std::string_view bytes)
{
    const auto value = outsideJson(bytes);
    if (!value)
        return;
    for (const char *key : {"areaName", "centerName"}) {
        // Comparing neighbours with a strict "less than" checks order and uniqueness together: the
        // names A, B, B fail at i = 2. Starting at 1 keeps i - 1 in range and leaves lists of none
        // or one unchecked.
        const auto options = EnrollFormState::buildOptions(*value, key);
        // One option per name, ordered by name.
        for (std::size_t i = 1; i < options.size(); ++i)
            if (!(EnrollFormState::nameOf(options[i - 1], key) < EnrollFormState::nameOf(options[i], key)))
                std::abort();
    }
}

void voterDataStatus(std::string_view bytes)
{
    const auto value = outsideJson(bytes);
    if (!value)
        return;
    // One try covers the whole list, unlike eachRecord(): the first exception ends the reading of
    // this input.
    try {
        for (const VoterDataStatusModel &m : VoterDataStatusState::recordsOf(*value))
            (void)m.toJson();
    } catch (const std::exception &) {
    }
}

// The profile and the user reply as the session reads them.
void profile(std::string_view bytes)
{
    const auto value = outsideJson(bytes);
    // Only an object is taken further. Its parts are optional: `contributors` or `agent` is
    // skipped when missing or of the wrong kind. Their readers run outside a try, so a throw from
    // them escapes.
    if (!value || !value->is_object())
        return;
    const auto areas = value->find("contributors");
    if (areas != value->end() && areas->is_array())
        (void)MyProfileState::contributorCenters(*areas);
    const auto agent = value->find("agent");
    if (agent != value->end() && agent->is_object()) {
        for (const char *key : {"name", "phone", "centerId", "centerName", "email"})
            (void)MyProfileState::agentValue(*agent, key);
        (void)MyProfileState::isLeader(*agent);
    }
    for (const char *key : {"userId", "constituencyId"}) {
        const auto field = value->find(key);
        // A missing field is passed on as a JSON null. The try sits inside the loop so that a
        // refused userId does not keep constituencyId from being read.
        try {
            (void)ProviderAuth::wholeNumberOf(field == value->end() ? nlohmann::json() : *field, key);
        } catch (const std::exception &) {
        }
    }
}

// ---------------------------------------------------------------- voter roll

// The streaming reader against the tree reading it promises to match.
void voterRoll(std::string_view bytes)
{
    if (firstInvalidUtf8(bytes))
        return;
    const std::string text(bytes);
    std::optional<VoterReply> streamed, tree;
    std::optional<QString> streamFailure, treeFailure;
    try {
        // The streaming reader gets a copy of its own, so nothing it does to its argument can
        // reach the text that the tree reading uses.
        std::string copy = text;
        streamed = VoterReplyReader::read(copy, 5012);
    } catch (const ApiError &e) {
        streamFailure = e.message();
    }
    try {
        tree = VoterReplyReader::readWithTree(text, 5012);
    } catch (const ApiError &e) {
        treeFailure = e.message();
    }
    // Both readings must accept or both refuse, and a refusal must carry the same message, since
    // the optionals compare equal only when both are empty or hold equal text. Accepted replies
    // must also agree in their records and in the record error.
    if (streamFailure != treeFailure || streamed.has_value() != tree.has_value())
        std::abort();
    if (streamed && (streamed->records != tree->records || streamed->recordError != tree->recordError))
        std::abort();
}

// ---------------------------------------------------------------- tile images

void tileImage(std::string_view bytes)
{
    // A null image is the decoder's refusal. Any image it does return must keep both edges within
    // maxTileEdge; one edge too long is enough to abort.
    const QImage image = CachedTileSource::decodeTile(bytesOf(bytes));
    if (!image.isNull()
        && (image.width() > CachedTileSource::maxTileEdge || image.height() > CachedTileSource::maxTileEdge))
        std::abort();
}

} // namespace

const std::vector<Entry> &all()
{
    // Built on the first call and constant afterwards, so the pointers that find() returns stay
    // valid.
    static const std::vector<Entry> entries = {
        {"box_frame", boxFrame},
        {"sealed_payload", sealedPayload},
        {"utf8", utf8},
        {"csv", csv},
        {"candidate_sheet", candidateSheet},
        {"lookup", lookup},
        {"voter", voter},
        {"voter_detail", voterDetail},
        {"result_records", resultRecords},
        {"preferences", preferences},
        {"settings", settings},
        {"service_reply", serviceReply},
        {"overview_tree", overviewTree},
        {"overview_stored", overviewStored},
        {"contributors", contributors},
        {"emergency_contacts", emergencyContacts},
        {"polling_agents", pollingAgents},
        {"enrolment_options", enrolmentOptions},
        {"voter_data_status", voterDataStatus},
        {"profile", profile},
        {"voter_roll", voterRoll},
        {"tile_image", tileImage},
    };
    return entries;
}

// The name must match exactly, and an unknown one gives a null pointer, which the caller has to
// check.
const Entry *find(std::string_view name)
{
    for (const Entry &e : all())
        if (name == e.name)
            return &e;
    return nullptr;
}

} // namespace fuzz_entries
