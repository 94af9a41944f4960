// The spelling-tolerant voter search: ranking a 5,000-voter centre for typical
// queries, the way the voter list asks for it (six fields: OCR text, voter number,
// name, father, mother, serial number).
//
// The ranking's minimum run time (1 ms, 10 ms from 1000 items) is left out: the
// ranking clock is replaced by one whose readings lie a second apart, so every
// ranking looks slow enough to need no padding. Add up to 10 ms for the app.
//
// BM_FuzzyRankFloor is the floor: the same queries over the same voters scored by the
// independent scorer of rank_floor.h on texts normalised beforehand.
#include "rank_floor.h"
#include "tansirel/tansirel.h"

#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <atomic>
#include <random>

namespace {

struct BenchVoter {
    QString serialNo;
    QString voterNo;
    QString nameBn;
    QString name;
    QString fatherBn;
    QString father;
    QString motherBn;
    QString mother;
    QString dob;
    QString ocrText;
};

struct NamePair {
    const char *bn;
    const char *en;
};

const NamePair kMale[] = {
    {"রহিম উদ্দিন", "Rahim Uddin"},       {"আব্দুল করিম", "Abdul Karim"},     {"জসিম উদ্দিন", "Jasim Uddin"},
    {"নুরুল ইসলাম", "Nurul Islam"},       {"শফিকুল ইসলাম", "Shafiqul Islam"}, {"আবুল কালাম", "Abul Kalam"},
    {"হাবিবুর রহমান", "Habibur Rahman"},  {"রফিকুল ইসলাম", "Rafiqul Islam"}, {"সুমন চন্দ্র দাস", "Sumon Chandra Das"},
    {"আনোয়ার হোসেন", "Anowar Hossain"},  {"মিজানুর রহমান", "Mizanur Rahman"},
    {"বিপ্লব কুমার সাহা", "Biplob Kumar Saha"},
    {"আলমগীর কবির", "Alamgir Kabir"},    {"সাইফুল ইসলাম", "Saiful Islam"},   {"কামরুল হাসান", "Kamrul Hasan"},
    {"মোস্তফা কামাল", "Mostafa Kamal"},  {"জাহাঙ্গীর আলম", "Jahangir Alam"}, {"শাহজাহান মিয়া", "Shahjahan Mia"},
    {"তপন কুমার রায়", "Tapan Kumar Roy"}, {"আরিফুল হক", "Ariful Haque"},     {"মাহবুবুর রহমান", "Mahbubur Rahman"},
    {"আশরাফুল আলম", "Ashraful Alam"},    {"দেলোয়ার হোসেন", "Delowar Hossain"}, {"রবিউল আউয়াল", "Rabiul Awal"},
};
const NamePair kFemale[] = {
    {"রহিমা খাতুন", "Rahima Khatun"},   {"ফাতেমা বেগম", "Fatema Begum"},   {"নাসরিন আক্তার", "Nasrin Akter"},
    {"শাহানা পারভীন", "Shahana Parvin"}, {"রাশেদা বেগম", "Rasheda Begum"},  {"হালিমা খাতুন", "Halima Khatun"},
    {"শিউলি রানী দাস", "Shiuli Rani Das"}, {"আমেনা বেগম", "Amena Begum"},  {"জেসমিন আক্তার", "Jesmin Akter"},
    {"সালমা খাতুন", "Salma Khatun"},     {"রোকেয়া বেগম", "Rokeya Begum"},  {"মমতাজ বেগম", "Momtaz Begum"},
    {"কোহিনূর আক্তার", "Kohinur Akter"}, {"তাহমিনা আক্তার", "Tahmina Akter"}, {"পারুল রানী", "Parul Rani"},
    {"লাইলী বেগম", "Laily Begum"},       {"শামীমা নাসরিন", "Shamima Nasrin"}, {"মনোয়ারা বেগম", "Monowara Begum"},
};
const char *kOccupations[] = {"কৃষক", "গৃহিণী", "ব্যবসা", "ছাত্র/ছাত্রী", "চাকরি", "দিনমজুর", "শিক্ষক", "রিকশাচালক"};
const char *kVillages[] = {"চরপাড়া", "কুল্লাগড়া", "বিরিশিরি", "ভবানীপুর",
                           "শিবগঞ্জ", "গাঁওকান্দিয়া", "বাকলজোড়া", "ফারংপাড়া"};

QString bangla(const QString &ascii)
{
    QString out = ascii;
    for (QChar &c : out)
        if (c >= u'0' && c <= u'9')
            c = QChar(0x09E6 + (c.unicode() - u'0'));
    return out;
}

// A deterministic centre. `fullShare` of 100 gives every voter English names and a
// recognised roll entry (the longest texts, so the slowest ranking); 25 gives them
// to one voter in four, as in most rolls.
QList<BenchVoter> centre(int count, int fullShare)
{
    std::mt19937 rng(5012);
    auto pick = [&rng](std::size_t n) { return std::size_t(rng() % n); };
    QList<BenchVoter> voters;
    voters.reserve(count);
    for (int i = 0; i < count; ++i) {
        const bool female = i % 2 == 1;
        const NamePair &self = female ? kFemale[pick(std::size(kFemale))] : kMale[pick(std::size(kMale))];
        const NamePair &father = kMale[pick(std::size(kMale))];
        const NamePair &mother = kFemale[pick(std::size(kFemale))];
        const bool titled = pick(3) == 0;
        BenchVoter v;
        v.serialNo = QString::number(i + 1);
        v.voterNo = QStringLiteral("7213%1").arg(10120000 + i);
        v.nameBn = (titled ? QString(female ? "মোছাঃ " : "মোঃ ") : QString()) + self.bn;
        v.fatherBn = QString("মোঃ ") + father.bn;
        v.motherBn = QString(mother.bn);
        v.dob = QStringLiteral("%1/%2/%3")
                    .arg(1 + pick(28), 2, 10, QChar(u'0'))
                    .arg(1 + pick(12), 2, 10, QChar(u'0'))
                    .arg(1950 + pick(55));
        const bool full = int(pick(100)) < fullShare;
        if (full) {
            v.name = (titled ? QString(female ? "Mst. " : "Md. ") : QString()) + self.en;
            v.father = QString("Md. ") + father.en;
            v.mother = QString(mother.en);
            v.ocrText = bangla(v.serialNo) + ". নাম: " + v.nameBn + " ভোটার নং: " + bangla(v.voterNo) + " পিতা: "
                      + v.fatherBn + " মাতা: " + v.motherBn + " পেশা: " + kOccupations[pick(std::size(kOccupations))]
                      + " জন্ম তারিখ: " + bangla(v.dob) + " ঠিকানা: " + kVillages[pick(std::size(kVillages))]
                      + ", দুর্গাপুর";
        }
        voters.append(std::move(v));
    }
    return voters;
}

const QList<BenchVoter> &cachedCentre(int fullShare)
{
    static QList<BenchVoter> full = centre(5000, 100);
    static QList<BenchVoter> quarter = centre(5000, 25);
    return fullShare == 100 ? full : quarter;
}

// The voter list's six selectors, in its order.
const QList<FuzzySelector<BenchVoter>> kSelectors = {
    [](const BenchVoter &v) { return v.ocrText; }, [](const BenchVoter &v) { return v.voterNo; },
    [](const BenchVoter &v) { return v.name; },    [](const BenchVoter &v) { return v.father; },
    [](const BenchVoter &v) { return v.mother; },  [](const BenchVoter &v) { return v.serialNo; },
};

const QString kQueries[] = {
    QStringLiteral("Rahim Uddin"),      // English, as written
    QStringLiteral("Mizanur Rahmn"),    // English, a letter missing
    QStringLiteral("Fatima Begum"),     // English, a wrong vowel
    QStringLiteral("রহিম উদ্দিন"),          // Bangla (found only in the roll text)
    QStringLiteral("নাসরিন আকতার"),       // Bangla, a conjunct typed as two letters
};

std::atomic<qint64> g_leapingNow{0};
qint64 leapingClock()
{
    return g_leapingNow += 1000000;
}

struct NoPadding {
    NoPadding() { RankingClock::setSource(&leapingClock); }
    ~NoPadding() { RankingClock::reset(); }
};

} // namespace

// Ranks each iteration with `rank` (given the voters and the query of the arguments, it
// gives how many it found), without the ranking's minimum run time.
template <typename Rank>
void rankEachTime(benchmark::State &state, Rank rank)
{
    const QList<BenchVoter> &voters = cachedCentre(int(state.range(1)));
    const QString &query = kQueries[state.range(0)];
    NoPadding noPadding;
    qsizetype found = 0;
    for (auto _ : state) {
        found = qsizetype(rank(voters, query));
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = double(found);
    state.SetLabel(query.toStdString() + (state.range(1) == 100 ? " / all full records" : " / 1 in 4 full"));
}

// Scoring, sorting and the cap of 500 on the calling thread over the centre's texts
// prepared once (as the voter list keeps them for every search of a roll): the work of
// one ranked search, without the worker-thread hop.
static void BM_FuzzyRankCentre(benchmark::State &state)
{
    const auto prepared = PreparedCandidates<BenchVoter>::prepare(cachedCentre(int(state.range(1))), kSelectors);
    rankEachTime(state, [&prepared](const QList<BenchVoter> &, const QString &query) {
        return AdaptiveRankingStrategy<BenchVoter>()
            .rankPrepared(*prepared, query.trimmed(), FuzzySearchConfig::maxResults)
            .size();
    });
}
BENCHMARK(BM_FuzzyRankCentre)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {100, 25}})
    ->Unit(benchmark::kMillisecond);

// Preparing the centre's texts: once per roll.
static void BM_FuzzyPrepareCentre(benchmark::State &state)
{
    const QList<BenchVoter> &voters = cachedCentre(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(PreparedCandidates<BenchVoter>::prepare(voters, kSelectors));
}
BENCHMARK(BM_FuzzyPrepareCentre)->Arg(100)->Arg(25)->Unit(benchmark::kMillisecond);

// The same ranking from the items and selectors, the candidates made for the query (the
// library's path for a caller without prepared texts).
static void BM_FuzzyRankCentreFromItems(benchmark::State &state)
{
    rankEachTime(state, [](const QList<BenchVoter> &voters, const QString &query) {
        return SynchronousProcessor<BenchVoter>::shared()
            .processSearch(voters, FuzzySearchConfig::maxResults, query, kSelectors,
                           FuzzySearchConfig::strictThreshold, FuzzySearchConfig::typeThreshold)
            .result()
            .size();
    });
}
BENCHMARK(BM_FuzzyRankCentreFromItems)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {100, 25}})
    ->Unit(benchmark::kMillisecond);

static void BM_FuzzyRankFloor(benchmark::State &state)
{
    std::vector<std::vector<QString>> fields;
    for (const BenchVoter &v : cachedCentre(int(state.range(1)))) {
        std::vector<QString> texts;
        for (const auto &selector : kSelectors)
            texts.push_back(selector(v));
        fields.push_back(std::move(texts));
    }
    const rank_floor::Corpus corpus(fields);
    rankEachTime(state,
                 [&corpus](const QList<BenchVoter> &, const QString &query) { return rank_floor::rank(corpus, query).size(); });
}
BENCHMARK(BM_FuzzyRankFloor)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {100, 25}})
    ->Unit(benchmark::kMillisecond);

// The whole asynchronous search as the screen runs it: candidates on this thread,
// ranking on a worker, the answer back through the event loop.
static void BM_FuzzySearchCentreOnWorker(benchmark::State &state)
{
    const QList<BenchVoter> &voters = cachedCentre(100);
    const QString &query = kQueries[state.range(0)];
    NoPadding noPadding;
    QObject context;
    SearchGeneration generation;
    for (auto _ : state) {
        QEventLoop loop;
        bool done = false;
        Tansirel<BenchVoter>::search(voters, query, kSelectors, &context, generation.next(),
                                     [&](const SearchOutcome<QList<BenchVoter>> &outcome) {
                                         benchmark::DoNotOptimize(outcome.results.size());
                                         done = true;
                                         loop.quit();
                                     });
        if (!done)
            loop.exec();
    }
    state.SetLabel(query.toStdString());
}
BENCHMARK(BM_FuzzySearchCentreOnWorker)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
