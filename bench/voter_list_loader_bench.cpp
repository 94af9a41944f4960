// The whole import of the large sample centre (6101, 5,000 voters) through the centre
// loader, against the local service on loopback:
//   BM_CentreImportWhole       the real download (loopback transfer included), decryption,
//                              unpacking, reading, the writing in one transaction, the stored time
//   BM_CentreImportNoNetwork   the same with the sealed reply already in memory: what the
//                              app does once the bytes are in (decryption, unpacking, reading
//                              and writing on a worker thread, the end on this one)
//   BM_CentreFetchOnly         the loopback transfer of the sealed reply alone
//   BM_CentreImportFloor       the floor of BM_CentreImportNoNetwork: the same work done
//                              with the libraries alone on this thread (AES-GCM, inflate,
//                              a streaming parse, the inserts in one transaction)
//   BM_CentreImportUiBlock     the longest the UI thread goes without a turn of its event
//                              loop while a whole import runs and the list shows its first
//                              page: the processor time it spends between two turns (the
//                              work the import gives it), and the time on the wall (which
//                              also counts the turns other processes take on a busy machine);
//                              BM_UiIdleLongestTurn is the same probe with nothing to do
// Each iteration imports into a fresh centre file.
#include "api/encrypted_data.h"
#include "config/settings.h"
#include "database/center_database_factory.h"
#include "database/voters_table.h"
#include "model/voter_list_search.h"
#include "platform/paths.h"
#include "service/local_save.h"
#include "model/voter_reply_reader.h"
#include "service/voter_list_loader.h"
#include "test_service.h"
#include "turn_probe.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <simdjson.h>
#include <sqlite3.h>
#include <zip.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <string_view>

namespace {

constexpr qint64 kCentre = 6101;

struct World {
    QTemporaryDir dir;
    TestService service;
    QByteArray sealed; // the reply of the centre, fetched once
    std::string error; // why the benchmarks cannot run; empty when they can
    int run = 0;

    World()
    {
        Paths::setRoot(dir.path());
        LocalSave::resetForTests();
        service.start();
        QString settingsError;
        const auto settings = Settings::fromJson(QByteArray::fromStdString(service.settingsJson()), &settingsError);
        if (!settings) {
            error = "the local service's settings do not load: " + settingsError.toStdString();
            return;
        }
        Settings::setInstance(*settings);
        httplib::Client client("127.0.0.1", service.port());
        auto res = client.Post("/api/voter/center", R"({"userId": 1, "centerId": 6101})", "application/json");
        if (!res)
            error = "the local service did not answer the centre request: " + httplib::to_string(res.error());
        else if (res->status != 200 || res->body.empty())
            error = "the local service answered the centre request with status " + std::to_string(res->status)
                  + " and " + std::to_string(res->body.size()) + " bytes";
        else
            sealed = QByteArray::fromStdString(res->body);
    }
    ~World()
    {
        service.stop();
        Paths::setRoot({});
    }
};

World &world()
{
    static World w;
    return w;
}

// False (and the benchmark skipped with the reason) when the sample reply is missing.
bool ready(benchmark::State &state)
{
    if (world().error.empty())
        return true;
    state.SkipWithError(world().error.c_str());
    return false;
}

// Runs one first load of the centre into a database of its own.
bool importOnce(benchmark::State &state, const VoterListLoader::DocumentDownloader &downloader)
{
    state.PauseTiming();
    World &w = world();
    CenterDatabaseFactory factory;
    auto db = factory.openDatabaseForCenter(QStringLiteral("bench_") + QString::number(++w.run));
    VoterListLoader loader(kCentre, db);
    loader.setOnlineCheck([] { return true; });
    loader.setUserIdSource([] { return nlohmann::json(1); });
    if (downloader)
        loader.setDocumentDownloader(downloader);
    QEventLoop loop;
    bool ok = false;
    QObject::connect(&loader, &VoterListLoader::loadFinished, &loop, [&](bool result) {
        ok = result;
        loop.quit();
    });
    state.ResumeTiming();
    loader.loadVoterDataOfCenter();
    loop.exec();
    state.PauseTiming();
    if (!ok || db->getVoterCountByCenter(QStringLiteral("6101")) != 5000)
        state.SkipWithError("import failed");
    LocalSave::remove(VoterListLoader::downloadedTimeKey(kCentre));
    factory.closeAll();
    state.ResumeTiming();
    return ok;
}

} // namespace

static void BM_CentreImportWhole(benchmark::State &state)
{
    if (!ready(state))
        return;
    for (auto _ : state)
        importOnce(state, {});
    state.counters["sealed_MB"] = double(world().sealed.size()) / 1048576.0;
}
BENCHMARK(BM_CentreImportWhole)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_CentreImportNoNetwork(benchmark::State &state)
{
    // The bytes are in: decryption, unpacking and reading as the download does them.
    const VoterListLoader::DocumentDownloader local =
        [](QObject *, QObject *receiver, const nlohmann::ordered_json &, DocumentReader read, DecodedCallback done,
           ProgressCallback progress, AfterRead afterRead) {
            decodeOffThread(nullptr, receiver, world().sealed, std::move(read), std::move(done), std::move(progress),
                            std::move(afterRead));
        };
    if (!ready(state))
        return;
    for (auto _ : state)
        importOnce(state, local);
}
BENCHMARK(BM_CentreImportNoNetwork)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_CentreFetchOnly(benchmark::State &state)
{
    if (!ready(state))
        return;
    for (auto _ : state) {
        QEventLoop loop;
        qsizetype size = 0;
        fetchEncryptedData(VoterListLoader::path, nlohmann::json{{"userId", 1}, {"centerId", kCentre}}, {}, true,
                           nullptr, [&](ApiResult<QByteArray> r) {
                               size = r.value.size();
                               loop.quit();
                           });
        loop.exec();
        if (size != world().sealed.size())
            state.SkipWithError("fetch failed");
    }
}
BENCHMARK(BM_CentreFetchOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reads the reply's text with `read` each iteration, on a fresh copy; what it gives is
// dropped outside the timing.
template <typename Read>
void readEachTime(benchmark::State &state, Read read)
{
    if (!ready(state))
        return;
    const std::string text = unzipJson(nullptr, decryptAesGcm(nullptr, world().sealed));
    for (auto _ : state) {
        state.PauseTiming();
        std::string copy = text;
        copy.reserve(copy.size() + 64);
        state.ResumeTiming();
        auto result = read(copy);
        benchmark::DoNotOptimize(&result);
        state.PauseTiming();
        result = {};
        state.ResumeTiming();
    }
}

// The reading alone: the reply's 5,000 elements, from the JSON text into rows of UTF-8 values.
static void BM_CentreReadRows(benchmark::State &state)
{
    readEachTime(state, [](std::string &text) { return VoterReplyReader::readRows(text, kCentre); });
}
BENCHMARK(BM_CentreReadRows)->Unit(benchmark::kMillisecond);

// The conversion step alone: 5,000 reply elements into records of the centre.
static void BM_CentreConvertRecords(benchmark::State &state)
{
    if (!ready(state))
        return;
    const QByteArray zip = decryptAesGcm(nullptr, world().sealed);
    const nlohmann::json list = nlohmann::json::parse(unzipJson(nullptr, zip));
    for (auto _ : state) {
        std::vector<VoterModel> records;
        records.reserve(list.size());
        for (const nlohmann::json &element : list)
            records.push_back(VoterListLoader::recordOf(element, kCentre));
        benchmark::DoNotOptimize(records.data());
    }
}
BENCHMARK(BM_CentreConvertRecords)->Unit(benchmark::kMillisecond);

// The reading alone: the reply's 5,000 elements, from the JSON text into records.
static void BM_CentreReadReply(benchmark::State &state)
{
    readEachTime(state, [](std::string &text) { return VoterReplyReader::read(text, kCentre); });
}
BENCHMARK(BM_CentreReadReply)->Unit(benchmark::kMillisecond);

namespace {

// ---- the floor: the bare work with the libraries alone --------------------------------

std::string floorDecryptAndInflate(const QByteArray &sealed, const QByteArray &key)
{
    const auto *in = reinterpret_cast<const unsigned char *>(sealed.constData());
    const int cipherLength = int(sealed.size()) - 12 - 16;
    std::string zip(size_t(cipherLength), '\0');
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    int written = 0;
    int last = 0;
    const bool ok = EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
                 && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) == 1
                 && EVP_DecryptInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                                       in) == 1
                 && EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char *>(zip.data()), &written, in + 12,
                                      cipherLength) == 1
                 && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16,
                                        const_cast<unsigned char *>(in + 12 + cipherLength)) == 1
                 && EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(zip.data()) + written, &last) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        return {};

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(zip.data(), zip.size(), 0, &error);
    zip_t *archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(source);
        return {};
    }
    std::string text;
    zip_stat_t st;
    zip_stat_init(&st);
    zip_stat_index(archive, 0, 0, &st);
    zip_file_t *file = zip_fopen_index(archive, 0, 0);
    text.reserve(size_t(st.size) + simdjson::SIMDJSON_PADDING); // the parser reads a little past the end
    text.resize(size_t(st.size));
    const zip_int64_t read = file ? zip_fread(file, text.data(), st.size) : -1;
    if (file)
        zip_fclose(file);
    zip_discard(archive);
    if (read != zip_int64_t(st.size))
        return {};
    return text;
}

// The centre file as the app makes it: the `voters` table, WAL, synchronous=NORMAL.
sqlite3 *floorDatabase(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                    nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, VotersTable::createStatement().toUtf8().constData(), nullptr, nullptr, nullptr);
    return db;
}

std::string floorInsertText()
{
    std::string names;
    std::string marks;
    for (const char *column : voter_fields::columns) {
        names += std::string(names.empty() ? "" : ", ") + '"' + column + '"';
        marks += marks.empty() ? "?" : ", ?";
    }
    return "INSERT OR REPLACE INTO \"voters\" (" + names + ") VALUES (" + marks + ")";
}

// Parses the roll front to back and inserts each record as it is read, in one transaction.
qint64 floorParseAndInsert(std::string &text, sqlite3 *db)
{
    namespace od = simdjson::ondemand;
    static const std::string insert = floorInsertText();
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, insert.c_str(), int(insert.size()), &statement, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    od::parser parser;
    od::document document = parser.iterate(simdjson::padded_string_view(text.data(), text.size(), text.capacity()));
    const std::string centre = std::to_string(kCentre);
    qint64 rows = 0;
    for (auto element : document.get_array()) {
        od::object record = element.get_object();
        int index = 0;
        for (auto field : record) {
            const std::string_view key = field.unescaped_key();
            if (index >= voter_fields::count || key != voter_fields::jsonKeys[size_t(index)]) {
                index = int(std::find(voter_fields::jsonKeys.begin(), voter_fields::jsonKeys.end(), key)
                            - voter_fields::jsonKeys.begin());
                if (index >= voter_fields::count)
                    continue;
            }
            od::value value = field.value();
            const int parameter = ++index;
            if (parameter == 23) { // "centerId": the centre's own
                sqlite3_bind_text(statement, parameter, centre.data(), int(centre.size()), SQLITE_STATIC);
                continue;
            }
            switch (value.type()) {
            case od::json_type::string: {
                const std::string_view s = value.get_string();
                sqlite3_bind_text(statement, parameter, s.data(), int(s.size()), SQLITE_STATIC);
                break;
            }
            case od::json_type::number:
                sqlite3_bind_int64(statement, parameter, value.get_int64());
                break;
            default:
                sqlite3_bind_null(statement, parameter);
                break;
            }
        }
        sqlite3_step(statement);
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        ++rows;
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(statement);
    return rows;
}

qint64 floorRowCount(sqlite3 *db)
{
    sqlite3_stmt *count = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM voters WHERE center_id = '6101'", -1, &count, nullptr);
    const qint64 rows = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int64(count, 0) : -1;
    sqlite3_finalize(count);
    return rows;
}

} // namespace

static void BM_CentreImportFloor(benchmark::State &state)
{
    if (!ready(state))
        return;
    const QByteArray key = QByteArray::fromBase64(Settings::instance().bulkDataKey.toLatin1());
    World &w = world();
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3 *db = floorDatabase(w.dir.filePath(QStringLiteral("floor_%1.sqlite").arg(++w.run)));
        state.ResumeTiming();
        std::string text = floorDecryptAndInflate(w.sealed, key);
        const qint64 rows = floorParseAndInsert(text, db);
        state.PauseTiming();
        if (rows != 5000 || floorRowCount(db) != 5000)
            state.SkipWithError("the floor did not import the roll");
        sqlite3_close_v2(db);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CentreImportFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_CentreImportUiBlock(benchmark::State &state)
{
    if (!ready(state))
        return;
    World &w = world();
    double longest = 0;
    double longestCpu = 0;
    for (auto _ : state) {
        CenterDatabaseFactory factory;
        auto db = factory.openDatabaseForCenter(QStringLiteral("probe_") + QString::number(++w.run));
        VoterListLoader loader(kCentre, db);
        loader.setOnlineCheck([] { return true; });
        loader.setUserIdSource([] { return nlohmann::json(1); });
        // The list as the screen wires it: it reads the rows once the load has ended.
        VoterListSearch search(VoterListSearch::databaseSource(db, QString::number(kCentre)));
        QObject::connect(&loader, &VoterListLoader::listReady, &search, [&search] { search.filterVoters(); });
        QEventLoop loop;
        QObject::connect(&search, &VoterListSearch::changed, &loop, [&] {
            if (search.filteredCount() == 5000)
                loop.quit();
        });
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        TurnProbe probe;
        loader.loadVoterDataOfCenter();
        loop.exec();
        longest = std::max(longest, probe.longestMs());
        longestCpu = std::max(longestCpu, probe.longestCpuMs());
        if (search.filteredCount() != 5000)
            state.SkipWithError("the list did not show the roll");
        LocalSave::remove(VoterListLoader::downloadedTimeKey(kCentre));
        factory.closeAll();
    }
    state.counters["longest_ui_turn_cpu_ms"] = longestCpu;
    state.counters["longest_ui_turn_wall_ms"] = longest;
}
BENCHMARK(BM_CentreImportUiBlock)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The same probe over an idle event loop for about as long as an import takes: what the
// machine alone costs the UI thread.
static void BM_UiIdleLongestTurn(benchmark::State &state)
{
    double longest = 0;
    double longestCpu = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QTimer::singleShot(150, &loop, &QEventLoop::quit);
        TurnProbe probe;
        loop.exec();
        longest = std::max(longest, probe.longestMs());
        longestCpu = std::max(longestCpu, probe.longestCpuMs());
    }
    state.counters["longest_ui_turn_cpu_ms"] = longestCpu;
    state.counters["longest_ui_turn_wall_ms"] = longest;
}
BENCHMARK(BM_UiIdleLongestTurn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
