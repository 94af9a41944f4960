// The key-value box: opening a box that holds a 10 MB value, and appending small writes.
#include "service/hive_box.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <string>

using nlohmann::json;

namespace {

// An area tree shaped like the lookup data: divisions, districts, upazilas, unions
// and their vote centres, grown until its frame passes 10 MB.
json lookupOfAbout10MB()
{
    const char *divisions[] = {"ঢাকা", "চট্টগ্রাম", "রাজশাহী", "খুলনা", "বরিশাল", "সিলেট", "রংপুর", "ময়মনসিংহ"};
    json tree = json::array();
    // An estimate, not a measurement: each centre adds a flat 206. One division has 8 × 6 × 8 × 6
    // = 2,304 centres, or 474,624 bytes, so 21 divisions give 9,967,104 and the loop stops after
    // the 22nd, with 50,688 centres.
    size_t bytes = 0;
    int centre = 0;
    // The names wrap around after eight, but the id comes from the tree's size: the ninth division
    // is called like the first and has id 9.
    for (int d = 0; bytes < 10'000'000; d = (d + 1) % 8) {
        json division{{"id", tree.size() + 1}, {"name", divisions[d]}, {"districts", json::array()}};
        for (int z = 0; z < 8; ++z) {
            json district{{"id", z + 1}, {"name", std::string(divisions[d]) + " জেলা " + std::to_string(z + 1)},
                          {"upazilas", json::array()}};
            for (int u = 0; u < 6; ++u) {
                json upazila{{"id", u + 1}, {"name", "উপজেলা " + std::to_string(u + 1)}, {"unions", json::array()}};
                for (int n = 0; n < 8; ++n) {
                    json unionArea{{"id", n + 1}, {"name", "ইউনিয়ন " + std::to_string(n + 1)}, {"centers", json::array()}};
                    for (int c = 0; c < 6; ++c) {
                        // Runs on through the whole tree, unlike the district, upazila and union
                        // ids, which restart at 1 within each parent.
                        ++centre;
                        // The values vary with the running number. Centre 1000 gets 1800 + 100 =
                        // 1900 voters, latitude 23.7 + 0 and longitude 90.4 + 0.076.
                        unionArea["centers"].push_back({{"id", centre},
                                                        {"name", "কেন্দ্র " + std::to_string(centre) + " সরকারি প্রাথমিক বিদ্যালয়"},
                                                        {"voters", 1800 + centre % 900},
                                                        {"lat", 23.7 + (centre % 100) / 1000.0},
                                                        {"lon", 90.4 + (centre % 77) / 1000.0}});
                        bytes += 206;
                    }
                    // Each level is moved into its parent only once its own children are complete,
                    // which avoids deep copies of the growing subtree.
                    upazila["unions"].push_back(std::move(unionArea));
                }
                district["upazilas"].push_back(std::move(upazila));
            }
            division["districts"].push_back(std::move(district));
        }
        tree.push_back(std::move(division));
    }
    return tree;
}

// Writes one value under "lookup" and keeps the folder for later opens. The writing box is
// released when the constructor ends, so the benchmark reopens the file from disk.
struct BigBox {
    QTemporaryDir dir;
    qint64 size = 0;
    explicit BigBox(const json &value)
    {
        auto box = HiveBox::open(dir.path(), "velmora_db");
        box->put("lookup", value);
        // Flushed before the size is taken, so that the figure includes the value just put.
        box->flush();
        size = QFile(box->path()).size();
    }
};

void BM_HiveOpenBoxWith10MBValue(benchmark::State &state)
{
    // Static because the library may call this function several times while choosing an iteration
    // count. Both boxes are built on the first call, whichever argument it has, and their folders
    // last until the program exits.
    static BigBox tree(lookupOfAbout10MB());
    static BigBox text(json(std::string(10'000'000, 'x')));
    BigBox &box = state.range(0) == 0 ? tree : text;
    for (auto _ : state) {
        // The box is dropped at the end of each iteration, so its release is timed along with the
        // open.
        auto opened = HiveBox::open(box.dir.path(), "velmora_db");
        benchmark::DoNotOptimize(opened->find("lookup"));
    }
    state.SetLabel(state.range(0) == 0 ? "lookup tree" : "one text");
    state.counters["file_MB"] = double(box.size) / 1e6;
    state.SetBytesProcessed(state.iterations() * box.size);
}
BENCHMARK(BM_HiveOpenBoxWith10MBValue)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// For scale: the same lookup tree parsed from (and freed after) its JSON text.
void BM_ParseLookupTreeFromJsonText(benchmark::State &state)
{
    // Built and dumped once for all calls, outside the timed loop.
    static const std::string text = lookupOfAbout10MB().dump();
    for (auto _ : state)
        benchmark::DoNotOptimize(json::parse(text));
    state.counters["text_MB"] = double(text.size()) / 1e6;
    state.SetBytesProcessed(state.iterations() * qint64(text.size()));
}
BENCHMARK(BM_ParseLookupTreeFromJsonText)->Unit(benchmark::kMillisecond);

// 1,000 small entries, each its own frame; Arg 0: 1,000 keys (append only),
// Arg 1: one key rewritten (a compaction every 61 writes).
void BM_HiveAppend1000SmallWrites(benchmark::State &state)
{
    const bool oneKey = state.range(0) == 1;
    for (auto _ : state) {
        // Creating the folder and opening an empty box stay out of the time, leaving the puts and
        // flushes. A new box for each iteration keeps earlier entries from adding to the work.
        state.PauseTiming();
        auto dir = std::make_unique<QTemporaryDir>();
        auto box = HiveBox::open(dir->path(), "velmora_db");
        state.ResumeTiming();
        for (int i = 0; i < 1000; ++i) {
            const QString key = oneKey ? QStringLiteral("treeJson") : QStringLiteral("key%1").arg(i);
            // The number changes with every write, so the rewritten key gets a different value
            // each time.
            box->put(key, json{{"centerId", i}, {"downloaded", "2025-01-31 14:05:09.123"}});
            // One flush per put: the benchmark times 1,000 separate flushes rather than one at the
            // end.
            box->flush();
        }
        state.PauseTiming();
        // The box goes before its folder, so that the directory is removed only after the box has
        // let go of its file.
        box.reset();
        dir.reset();
        state.ResumeTiming();
    }
    state.SetLabel(oneKey ? "one key" : "distinct keys");
    // The factor is the bound of the write loop and must change with it.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_HiveAppend1000SmallWrites)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
