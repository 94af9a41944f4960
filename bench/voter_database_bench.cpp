// A centre download's write path and the voter list's read path over a real file:
// 5,000 voters inserted in batches of 1,000 (one transaction each), then read back
// in serial order; the offline-data list's read of a stored roll.
#include "database/center_database_factory.h"
#include "database/center_files.h"
#include "database/voter_database.h"
#include "model/voter_model.h"
#include "platform/paths.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kVoters = 5000;
constexpr int kBatch = 1000;

std::vector<VoterModel> sampleCentre()
{
    std::vector<VoterModel> out;
    out.reserve(kVoters);
    for (int i = 0; i < kVoters; ++i) {
        VoterModel v;
        v.id = 880000000 + i;
        v.serialNo = QString::number(i + 1);
        v.voterNo = QStringLiteral("9315") + QString::number(1000000 + i);
        v.nameBn = QStringLiteral("মোঃ আব্দুল করিম মিয়া");
        v.name = QStringLiteral("Md. Abdul Karim Mia");
        v.fatherBn = QStringLiteral("মৃত রহিম উদ্দিন");
        v.father = QStringLiteral("Late Rahim Uddin");
        v.motherBn = QStringLiteral("মোছাঃ সালেহা বেগম");
        v.mother = QStringLiteral("Mst. Saleha Begum");
        v.occupation = i % 2 ? QStringLiteral("কৃষক") : QStringLiteral("গৃহিণী");
        v.dob = QStringLiteral("01/01/1975");
        v.address = QStringLiteral("গ্রাম: চরপাড়া, ডাকঘর: কালিহাতী, উপজেলা: কালিহাতী, জেলা: টাঙ্গাইল");
        v.divisionBn = QStringLiteral("ঢাকা");
        v.districtBn = QStringLiteral("টাঙ্গাইল");
        v.constituencyId = QStringLiteral("176");
        v.constituencyName = QStringLiteral("টাঙ্গাইল-৪");
        v.upazillaNameBn = QStringLiteral("কালিহাতী");
        v.unionNameBn = QStringLiteral("নাগবাড়ী");
        v.postNameBn = QStringLiteral("কালিহাতী");
        v.wardNo = QString::number(1 + i % 9);
        v.center = QStringLiteral("চরপাড়া সরকারি প্রাথমিক বিদ্যালয়");
        v.centerId = QStringLiteral("40125");
        v.areaName = QStringLiteral("চরপাড়া");
        v.ocrText = QStringLiteral("%1 মোঃ আব্দুল করিম মিয়া ভোটার নং 9315%2").arg(i + 1).arg(1000000 + i);
        out.push_back(std::move(v));
    }
    return out;
}

void insertAll(VoterDatabase &db, const std::vector<VoterModel> &voters)
{
    for (size_t start = 0; start < voters.size(); start += kBatch) {
        const size_t end = std::min(voters.size(), start + kBatch);
        db.insertVotersBatch(std::vector<VoterModel>(voters.begin() + start, voters.begin() + end));
    }
}

} // namespace

// Into a new, empty centre file (created and at version 2 before timing starts).
static void BM_VoterInsert5000InBatchesOf1000(benchmark::State &state)
{
    const std::vector<VoterModel> voters = sampleCentre();
    QTemporaryDir dir;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto db = std::make_unique<VoterDatabase>(dir.filePath(QStringLiteral("center_%1.sqlite").arg(n++)));
        db->hasCenterData(QStringLiteral("40125"));
        state.ResumeTiming();
        insertAll(*db, voters);
    }
    state.SetItemsProcessed(state.iterations() * kVoters);
}
BENCHMARK(BM_VoterInsert5000InBatchesOf1000)->Unit(benchmark::kMillisecond);

static void BM_VoterReadCentre5000BySerial(benchmark::State &state)
{
    QTemporaryDir dir;
    VoterDatabase db(dir.filePath(QStringLiteral("center_40125.sqlite")));
    insertAll(db, sampleCentre());
    for (auto _ : state) {
        std::vector<Voter> rows = db.searchVotersByCenter(QStringLiteral("40125"));
        if (rows.size() != size_t(kVoters))
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * kVoters);
}
BENCHMARK(BM_VoterReadCentre5000BySerial)->Unit(benchmark::kMillisecond);


namespace {

// A stored roll of 5,000 voters as the offline-data list finds it: its file under the
// documents folder, not held open by the factory.
struct StoredRoll {
    QTemporaryDir dir;
    QString path;
    StoredRoll()
    {
        Paths::setRoot(dir.path());
        path = CenterDatabaseFactory::_dbFile(QStringLiteral("40125"));
        VoterDatabase db(path);
        insertAll(db, sampleCentre());
    }
    ~StoredRoll() { Paths::setRoot({}); }
};

} // namespace

// The offline-data list reading one roll's centres through a read-only connection of its
// own, which changes nothing in the file...
static void BM_OfflineListReadsARoll(benchmark::State &state)
{
    StoredRoll roll;
    for (auto _ : state) {
        const std::vector<CachedCenter> centres = CenterFiles::storedCentres(QStringLiteral("40125"));
        if (centres.size() != 1 || centres[0].voterCount != kVoters)
            state.SkipWithError("wrong centres");
    }
}
BENCHMARK(BM_OfflineListReadsARoll)->Unit(benchmark::kMicrosecond);

// ... and its floor, the same query through the database as a centre's list opens it.
static void BM_OfflineListReadsARollFloor(benchmark::State &state)
{
    StoredRoll roll;
    for (auto _ : state) {
        VoterDatabase db(roll.path);
        const std::vector<CachedCenter> centres = db.getAllCachedCenters();
        if (centres.size() != 1 || centres[0].voterCount != kVoters)
            state.SkipWithError("wrong centres");
    }
}
BENCHMARK(BM_OfflineListReadsARollFloor)->Unit(benchmark::kMicrosecond);
