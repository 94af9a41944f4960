/*
 * Tests the area chooser's state: a tree from divisions down to wards and centres, and the loads
 * that bring it. The chooser tests store a fixture tree in the box, load it offline and tap chips
 * through chipRows and choose, where each choice decides what the rows below offer. The load tests
 * use a downloader whose callbacks the test fires itself, to settle which load wins and what the
 * box, the download time and the tab hold afterwards. Later tests ask the local service for the
 * tree and check who may open centres. The box is initialised before it is filled or read.
 */
#include "service/feedback.h"
#include "provider/voter_list_parent_state.h"

#include "api/service_watch.h"
#include "service/hive_database.h"
#include "service/local_save.h"
#include "service/navigation.h"
#include "support/service_return.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using Row = VoterListParentState::Row;

// These texts are also the labels of the type row's chips, so the tests use them both for tapping
// and for comparing.
const QString kCity = VoterListParentState::typeCity;
const QString kUnion = VoterListParentState::typeUnion;

// A file that does not open is reported but does not end the function: the empty text then makes
// json::parse throw, which fails the test as well.
json fixture(const char *name)
{
    QFile file(QStringLiteral(VELMORA_FIXTURES "/lookup/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return json::parse(file.readAll().toStdString());
}

// Row values start at 1 and the vector at 0, so the row numbered 1 is element 0; at() throws if a
// row is missing. The result refers into `rows`, so the caller has to keep that vector alive while
// using it.
const VoterListParentState::ChipRow &rowOf(const std::vector<VoterListParentState::ChipRow> &rows, Row row)
{
    return rows.at(size_t(int(row) - 1));
}

// The labels a user sees in a row (none when the row is hidden).
QStringList labels(const VoterListParentState &state, Row row)
{
    // Kept in a local variable because `r` below refers into it.
    const auto rows = state.chipRows();
    const auto &r = rowOf(rows, row);
    QStringList out;
    if (!r.visible)
        return out;
    // An item whose name is missing or not text still adds an empty label, so the list has one
    // entry for each item of the row.
    for (const json &item : r.items)
        out.append(item.contains("nameBn") && item["nameBn"].is_string()
                       ? QString::fromStdString(item["nameBn"].get<std::string>())
                       : QString());
    return out;
}

// Gives nothing both when no chip is chosen and when the chosen one has no text as its name.
// Unlike labels, it does not look at whether the row is visible, so a choice left behind in a
// hidden row would still be found.
std::optional<QString> highlighted(const VoterListParentState &state, Row row)
{
    const auto rows = state.chipRows();
    const auto &r = rowOf(rows, row);
    if (!r.selected || !r.selected->contains("nameBn") || !(*r.selected)["nameBn"].is_string())
        return std::nullopt;
    return QString::fromStdString((*r.selected)["nameBn"].get<std::string>());
}

// Taps the chip labelled `label` in `row`, as the screen does.
void tap(VoterListParentState &state, Row row, const QString &label)
{
    // Taken as a local copy, so the item handed to choose stays valid while the state changes its
    // rows.
    const auto rows = state.chipRows();
    const auto &r = rowOf(rows, row);
    // A failed assertion leaves only this helper, not the calling test, which goes on with nothing
    // chosen.
    ASSERT_TRUE(r.visible) << "row " << int(row) << " is hidden";
    for (const json &item : r.items)
        if (item.value("nameBn", std::string()) == label.toStdString()) {
            // The whole item is passed on, not just its label. The first chip with a matching
            // label is taken, and returning at once keeps one tap to one choice.
            state.choose(row, item);
            return;
        }
    // Reached when the row is visible but no item carries the label, so a wrong name in a test is
    // reported and not passed over.
    FAIL() << "no chip " << label.toStdString() << " in row " << int(row);
}

// Keeps the order the state gives, so comparisons with a list also check the sorting. A centre
// without a name appears as an empty text.
QStringList centreNames(const VoterListParentState &state)
{
    QStringList out;
    for (const Center &c : state.centers())
        out.append(c.nameBn.value_or(QString()));
    return out;
}

// Reads the wards the state holds, whether or not their row is on screen; labels covers what is
// visible.
QStringList wardNames(const VoterListParentState &state)
{
    QStringList out;
    for (const Ward &w : state.wards())
        out.append(w.nameBn.value_or(QString()));
    return out;
}

class ChooserTest : public ::testing::Test
{
protected:
    // The box is filled before the load. With a tree stored and no network the load finishes
    // inside the call, which is why the state can be checked on the next line without waiting.
    void SetUp() override
    {
        HiveDatabase::initialize();
        HiveDatabase::set(VoterListParentState::lookupBoxKey, fixture("lookup_chooser_tree.json"));
        state.loadLookUpData(/*online=*/false);
        ASSERT_FALSE(state.isLoading());
    }

    // Division, district, seat and upazila of the fixture's deep seat.
    void toUpazila(const QString &upazila)
    {
        // Each tap opens the row the next one needs, so the order matters. Starting at the
        // division also clears whatever was chosen lower down, which lets a test call this again
        // for another upazila.
        tap(state, Row::division, QStringLiteral("ময়মনসিংহ"));
        tap(state, Row::district, QStringLiteral("নেত্রকোণা"));
        tap(state, Row::constituency, QStringLiteral("নেত্রকোণা-১"));
        tap(state, Row::upazilla, upazila);
    }

    TestEnv env;
    VoterListParentState state;
};

TEST_F(ChooserTest, TypeRowOffersWhatTheUpazilaHas)
{
    struct Case {
        const char *upazila;
        QStringList types;
    };
    const std::vector<Case> cases = {
        {"দুর্গাপুর", {kCity, kUnion}},
        {"কলমাকান্দা", {kUnion}},
        {"নগর", {kCity}},
        {"চর", {}}, // neither list has anything: no type row, no centres
    };
    for (const Case &c : cases) {
        // The same state serves all cases, so each round also checks that the types offered for
        // the previous upazila are gone.
        toUpazila(QString::fromUtf8(c.upazila));
        EXPECT_EQ(labels(state, Row::type), c.types) << c.upazila;
        EXPECT_TRUE(state.centers().empty()) << c.upazila;
    }
}

// Whether the ward list is missing or empty makes no difference: in both cases the union's own
// centres appear directly and no ward row is offered.
TEST_F(ChooserTest, UnionWithoutWardsShowsItsCentresAtOnce)
{
    struct Case {
        const char *unionName;
        QStringList centres;
    };
    const std::vector<Case> cases = {
        // no "wards" key; centres sorted by name
        {"কুল্লাগড়া", {QStringLiteral("কুল্লাগড়া সরকারি প্রাথমিক বিদ্যালয়"), QStringLiteral("বহেরাতলী সরকারি প্রাথমিক বিদ্যালয়")}},
        // an empty "wards" list
        {"চণ্ডীগড়", {QStringLiteral("চণ্ডীগড় উচ্চ বিদ্যালয়")}},
    };
    toUpazila(QStringLiteral("দুর্গাপুর"));
    tap(state, Row::type, kUnion);
    // The row is shared by cities and unions, and its title follows the chosen type. The temporary
    // rows live until the end of this statement, so the reference is still valid here.
    EXPECT_EQ(rowOf(state.chipRows(), Row::cityOrUnion).title, QStringLiteral("ইউনিয়ন নির্বাচন করুন"));
    for (const Case &c : cases) {
        // The second union is tapped while the first one's centres are on display, so they have to
        // be replaced and not added to.
        tap(state, Row::cityOrUnion, QString::fromUtf8(c.unionName));
        EXPECT_EQ(centreNames(state), c.centres) << c.unionName;
        EXPECT_TRUE(labels(state, Row::ward).isEmpty()) << c.unionName;
        EXPECT_EQ(highlighted(state, Row::cityOrUnion), QString::fromUtf8(c.unionName));
    }
}

TEST_F(ChooserTest, UnionWithWardsShowsWardsAndReachesCentresOnlyThroughThem)
{
    toUpazila(QStringLiteral("দুর্গাপুর"));
    tap(state, Row::type, kUnion);
    tap(state, Row::cityOrUnion, QStringLiteral("বিরিশিরি"));
    EXPECT_EQ(labels(state, Row::ward),
              (QStringList{QStringLiteral("ওয়ার্ড নং ১"), QStringLiteral("ওয়ার্ড নং ২"), QStringLiteral("ওয়ার্ড নং ৩")}));
    EXPECT_TRUE(state.centers().empty()) << "the union's own centres stay hidden";

    // Created after the earlier taps, so it counts only what choosing a ward sends.
    QSignalSpy scrolls(&state, &VoterListParentState::scrollToBottomRequested);
    tap(state, Row::ward, QStringLiteral("ওয়ার্ড নং ১"));
    EXPECT_EQ(centreNames(state),
              (QStringList{QStringLiteral("আদিবাসী সাংস্কৃতিক একাডেমি"), QStringLiteral("বিরিশিরি মিশন উচ্চ বিদ্যালয়")}));
    EXPECT_EQ(scrolls.count(), 0) << "choosing a ward does not scroll";
    EXPECT_EQ(wardNames(state).size(), 3) << "the wards stay";

    // Moves from a ward with two centres to one without any: the old centres have to go although
    // the new ward brings nothing, and the ward still counts as chosen.
    tap(state, Row::ward, QStringLiteral("ওয়ার্ড নং ৩")); // a ward without a centre list
    EXPECT_TRUE(state.centers().empty());
    EXPECT_EQ(highlighted(state, Row::ward), QStringLiteral("ওয়ার্ড নং ৩"));
}

// A city leads to a further row of areas below it. An area without wards shows its centres
// directly, and one with wards opens the ward row first, just as a union outside a city does.
TEST_F(ChooserTest, CityPathsWithAndWithoutWards)
{
    toUpazila(QStringLiteral("দুর্গাপুর"));
    tap(state, Row::type, kCity);
    EXPECT_EQ(rowOf(state.chipRows(), Row::cityOrUnion).title, QStringLiteral("শহর/পৌরসভা নির্বাচন করুন"));
    EXPECT_EQ(labels(state, Row::cityOrUnion), QStringList{QStringLiteral("দুর্গাপুর পৌরসভা")});
    tap(state, Row::cityOrUnion, QStringLiteral("দুর্গাপুর পৌরসভা"));
    EXPECT_TRUE(state.centers().empty());
    EXPECT_EQ(labels(state, Row::unionUnderCity),
              (QStringList{QStringLiteral("পৌর এলাকা"), QStringLiteral("বাজার এলাকা")}));

    tap(state, Row::unionUnderCity, QStringLiteral("বাজার এলাকা"));
    EXPECT_EQ(centreNames(state), QStringList{QStringLiteral("দুর্গাপুর বাজার বিদ্যালয়")});

    // Goes from an area with centres on display to one with wards, so the centres have to
    // disappear until a ward is chosen.
    tap(state, Row::unionUnderCity, QStringLiteral("পৌর এলাকা"));
    EXPECT_TRUE(state.centers().empty());
    tap(state, Row::ward, QStringLiteral("ওয়ার্ড নং ১"));
    EXPECT_EQ(centreNames(state), QStringList{QStringLiteral("সুসং সরকারি কলেজ")});
}

TEST_F(ChooserTest, ChoosingARowAgainClearsEveryRowBelowIt)
{
    // The full road to a centre through a city, a union and a ward.
    auto fullRoad = [this] {
        // Starts again from the division, so the road can be walked anew after a case has cleared
        // part of it.
        toUpazila(QStringLiteral("দুর্গাপুর"));
        tap(state, Row::type, kCity);
        tap(state, Row::cityOrUnion, QStringLiteral("দুর্গাপুর পৌরসভা"));
        tap(state, Row::unionUnderCity, QStringLiteral("পৌর এলাকা"));
        tap(state, Row::ward, QStringLiteral("ওয়ার্ড নং ১"));
        // Inside the lambda a failed assertion ends only the lambda; the test itself continues
        // with the case.
        ASSERT_EQ(state.centers().size(), 1u);
    };
    struct Case {
        Row row;
        QString label;
    };
    const std::vector<Case> cases = {
        {Row::division, QStringLiteral("ময়মনসিংহ")},
        {Row::district, QStringLiteral("নেত্রকোণা")},
        {Row::constituency, QStringLiteral("নেত্রকোণা-১")},
        {Row::upazilla, QStringLiteral("দুর্গাপুর")},
        {Row::type, kCity},
        {Row::cityOrUnion, QStringLiteral("দুর্গাপুর পৌরসভা")},
        {Row::unionUnderCity, QStringLiteral("পৌর এলাকা")},
    };
    // Each case taps a chip that is already chosen. It has to act like a fresh choice: the chip
    // stays highlighted and everything below it starts over.
    for (const Case &c : cases) {
        fullRoad();
        // Created after the road has been walked, because the taps on the way request scrolling
        // too. Exactly one request is then expected from the tap under test.
        QSignalSpy scrolls(&state, &VoterListParentState::scrollToBottomRequested);
        tap(state, c.row, c.label);
        EXPECT_EQ(scrolls.count(), 1) << int(c.row);
        EXPECT_EQ(highlighted(state, c.row), c.label) << int(c.row);
        EXPECT_TRUE(state.centers().empty()) << int(c.row);
        // No row below keeps a highlight. After the district is tapped again, for example, the
        // seats are offered with none chosen, and the upazila row and those under it are empty,
        // which the next loop checks by starting two rows down.
        for (int below = int(c.row) + 1; below <= int(Row::ward); ++below)
            EXPECT_FALSE(highlighted(state, Row(below)).has_value()) << int(c.row) << " then " << below;
        // Only the row right below the chosen one is offered again.
        for (int below = int(c.row) + 2; below <= int(Row::ward); ++below)
            EXPECT_TRUE(labels(state, Row(below)).isEmpty())
                << int(c.row) << " then " << below << ": " << labels(state, Row(below)).join(u',').toStdString();
    }
    // The union chosen last is chosen anew: its wards are offered again, none chosen.
    EXPECT_FALSE(state.selectedWard().has_value());
    // Left over from the last case, where the area under the city was tapped again.
    EXPECT_EQ(wardNames(state), QStringList{QStringLiteral("ওয়ার্ড নং ১")});
}

TEST_F(ChooserTest, AnotherDistrictOffersItsSeatsOnly)
{
    toUpazila(QStringLiteral("কলমাকান্দা"));
    tap(state, Row::type, kUnion);
    tap(state, Row::cityOrUnion, QStringLiteral("পোগলা"));
    ASSERT_EQ(state.centers().size(), 1u);

    // Tapped with a seat, an upazila, a type and a union of the other district still chosen. None
    // of them belongs to the new district, so all have to be dropped and the seat row filled from
    // the new one.
    tap(state, Row::district, QStringLiteral("জামালপুর"));
    EXPECT_EQ(labels(state, Row::constituency), QStringList{QStringLiteral("জামালপুর-১")});
    EXPECT_FALSE(state.selectedConstituency().has_value());
    EXPECT_FALSE(state.selectedUpazilla().has_value());
    EXPECT_FALSE(state.selectedType().has_value());
    EXPECT_FALSE(state.selectedCity().has_value());
    EXPECT_TRUE(state.centers().empty());
    // This seat's upazila list is empty, and a row without chips is hidden, so the road ends here.
    tap(state, Row::constituency, QStringLiteral("জামালপুর-১"));
    EXPECT_TRUE(labels(state, Row::upazilla).isEmpty()) << "an empty upazila list shows no row";
}

TEST_F(ChooserTest, SwitchingTheTypeClearsTheChosenUnionAndItsCentres)
{
    toUpazila(QStringLiteral("দুর্গাপুর"));
    tap(state, Row::type, kUnion);
    tap(state, Row::cityOrUnion, QStringLiteral("কুল্লাগড়া"));
    ASSERT_FALSE(state.centers().empty());

    // City and union share one selection, so the chosen union has to be cleared; otherwise it
    // would count as the chosen city.
    tap(state, Row::type, kCity);
    EXPECT_FALSE(state.selectedCity().has_value());
    EXPECT_TRUE(state.centers().empty());
    EXPECT_EQ(rowOf(state.chipRows(), Row::cityOrUnion).title, QStringLiteral("শহর/পৌরসভা নির্বাচন করুন"));
    EXPECT_EQ(labels(state, Row::cityOrUnion), QStringList{QStringLiteral("দুর্গাপুর পৌরসভা")});
}

TEST_F(ChooserTest, ClearFilterLeavesTheDivisionRowWithNothingHighlighted)
{
    toUpazila(QStringLiteral("দুর্গাপুর"));
    tap(state, Row::type, kUnion);
    tap(state, Row::cityOrUnion, QStringLiteral("কুল্লাগড়া"));
    // Clears the choices but not the tree: the three divisions can be tapped again without another
    // load, as the last line confirms.
    state.resetSelections();
    EXPECT_EQ(labels(state, Row::division).size(), 3);
    EXPECT_FALSE(highlighted(state, Row::division).has_value());
    for (int row = int(Row::district); row <= int(Row::ward); ++row)
        EXPECT_TRUE(labels(state, Row(row)).isEmpty()) << row;
    EXPECT_TRUE(state.centers().empty());
    EXPECT_EQ(state.lookupData().size(), 3u);
}

TEST_F(ChooserTest, ReloadKeepsSelectionsAndCentresWhileUpperRowsFollowTheNewTree)
{
    toUpazila(QStringLiteral("দুর্গাপুর"));
    tap(state, Row::type, kUnion);
    tap(state, Row::cityOrUnion, QStringLiteral("কুল্লাগড়া"));
    // Taken before the reload, to compare with what the state shows after it.
    const QStringList shown = centreNames(state);

    json tree = fixture("lookup_chooser_tree.json");
    // A changed division name proves that the top row is read from the new tree, while the chosen
    // division keeps its text.
    tree[2]["nameBn"] = "বরিশাল বিভাগ";
    // The seat's upazilas in the new tree lose their unions; the held copy keeps them.
    tree[0]["districts"][0]["constituencies"][0]["upazillas"][0].erase("unions");
    HiveDatabase::set(VoterListParentState::lookupBoxKey, tree);
    state.loadLookUpData(false);

    EXPECT_TRUE(labels(state, Row::division).contains(QStringLiteral("বরিশাল বিভাগ")));
    EXPECT_EQ(state.selectedDivision(), QStringLiteral("ময়মনসিংহ"));
    EXPECT_EQ(centreNames(state), shown);
    // The union type is still offered although the new tree has no unions here, so this row comes
    // from the upazila copied when it was chosen. A new choice higher up is what brings in the new
    // data.
    EXPECT_EQ(labels(state, Row::type), (QStringList{kCity, kUnion}));
}

TEST(ChooserSorting, NamesSortByUtf16CodeUnitsWithoutCollation)
{
    TestEnv env;
    HiveDatabase::initialize();
    // U+1F600 is stored as the surrogates D83D DE00, which sort before U+FF21; code point
    // order would put U+FF21 first. Upper-case Latin sorts before lower-case, a missing
    // name first of all.
    const json tree = json::parse(R"([
        {"id": 1, "nameBn": "Ａ"}, {"id": 2, "nameBn": "😀"}, {"id": 3, "nameBn": "ঢাকা"},
        {"id": 4, "nameBn": "a"}, {"id": 5, "nameBn": "B"}, {"id": 6}, {"id": 7, "nameBn": "খুলনা"}])");
    HiveDatabase::set(VoterListParentState::lookupBoxKey, tree);
    VoterListParentState state;
    state.loadLookUpData(false);
    QList<qint64> ids;
    for (const Lookup &d : state.getDivisions())
        ids.append(d.id);
    // By first code unit: no name, B (0042), a (0061), খ (0996), ঢ (09A2), the surrogate D83D and
    // last FF21.
    EXPECT_EQ(ids, (QList<qint64>{6, 5, 4, 7, 3, 2, 1}));
    // The chip row has no chip for the nameless division.
    EXPECT_EQ(labels(state, Row::division),
              (QStringList{QString(), QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("খুলনা"),
                           QStringLiteral("ঢাকা"), QStringLiteral("😀"), QStringLiteral("Ａ")}));
}

// ---- Loads ---------------------------------------------------------------------------

// Downloads that the test completes by hand, in any order.
struct ManualDownloads {
    // The two callbacks of one download. Keeping them lets a test report progress or finish at a
    // moment of its choosing.
    struct Call {
        ApiDataCallback done;
        ProgressCallback progress;
    };
    // In the order the downloads were started, so the index names a load: 0 is the first one, and
    // finished entries stay in place.
    std::vector<Call> calls;

    // The returned function keeps a pointer to this object, so the object has to outlive the state
    // that uses it and must not be moved.
    VoterListParentState::Downloader downloader()
    {
        return [this](QObject *, QObject *, ApiDataCallback done, ProgressCallback progress) {
            calls.push_back({std::move(done), std::move(progress)});
        };
    }
    // Completes download i as a success: the value is set and the error is left out. An index for
    // which no download was started throws, so a load that made no request cannot pass unnoticed.
    void succeed(size_t i, json value)
    {
        ApiResult<json> r;
        r.value = std::move(value);
        calls.at(i).done(std::move(r));
    }
    // Completes download i with an error and no value, as when the network is gone.
    void fail(size_t i)
    {
        ApiResult<json> r;
        r.error = ApiError::raised(QStringLiteral("Failed to load data: Exception: offline"));
        calls.at(i).done(std::move(r));
    }
};

// Numbers the divisions from 1 in the order given. Equal names therefore give equal lists, and a
// test can compare the box with a second call of this function.
json divisions(std::initializer_list<const char *> names)
{
    json list = json::array();
    qint64 id = 1;
    for (const char *name : names)
        list.push_back({{"id", id++}, {"nameBn", name}});
    return list;
}

// Follows the order of the loaded tree, not the sorted order of the chips.
QStringList divisionNames(const VoterListParentState &state)
{
    QStringList out;
    for (const Lookup &d : state.lookupData())
        out.append(d.nameBn.value_or(QString()));
    return out;
}

class LoadTest : public ::testing::Test
{
protected:
    // The downloader is replaced before any load starts, so nothing goes out to a service. The
    // fixed clock makes the stored download time a known text.
    void SetUp() override
    {
        HiveDatabase::initialize();
        state.setDownloader(downloads.downloader());
        Clock::setNow(QDateTime(QDate(2026, 1, 12), QTime(9, 30, 15, 250)));
    }
    // Writes to the box directly and leaves the download time alone, unlike a finished download.
    void store(const json &tree) { HiveDatabase::set(VoterListParentState::lookupBoxKey, tree); }
    json stored() const { return HiveDatabase::get(VoterListParentState::lookupBoxKey); }

    TestEnv env;
    // Declared before the state, whose downloader points at it, so it is destroyed after the
    // state.
    ManualDownloads downloads;
    VoterListParentState state;
};

// The tree is downloaded when nothing is stored, when the load is forced, or when there is a
// network. Only a stored tree, offline and not forced, is used as it is. The first argument means
// that nothing is stored, hence the negation in the call.
TEST_F(LoadTest, WhenTheTreeIsDownloaded)
{
    struct Case {
        bool storedTree;
        bool force;
        bool online;
        bool downloads;
    };
    const std::vector<Case> cases = {
        {true, false, true, true},   {true, false, false, false}, {false, false, false, true},
        {false, false, true, true},  {true, true, false, true},   {true, true, true, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VoterListParentState::needsDownload(!c.storedTree, c.force, c.online), c.downloads)
            << c.storedTree << c.force << c.online;
}

TEST_F(LoadTest, OnlineLoadDownloadsStoresAndReportsProgress)
{
    store(divisions({"পুরনো"}));
    QSignalSpy progress(&state, &VoterListParentState::progressChanged);
    state.checkExistingLookUpDataAndLoad(/*online=*/true);
    // The request has started but not been answered, so the old stored tree does not end the
    // loading view here.
    ASSERT_EQ(downloads.calls.size(), 1u);
    EXPECT_TRUE(state.isLoading());
    EXPECT_EQ(state.progress(), 0);

    downloads.calls[0].progress(0.4);
    EXPECT_EQ(progress.count(), 1);
    // The fraction 0.4 is shown as a whole percentage.
    EXPECT_EQ(state.loadingMessage(), QStringLiteral("লোড হচ্ছে 40%"));
    downloads.calls[0].progress(0.7);
    EXPECT_EQ(state.loadingMessage(), QStringLiteral("লোড হচ্ছে 70%"));

    const json fresh = json::parse(R"([{"id": 1, "nameBn": "ঢাকা", "nameEn": "Dhaka"}])");
    downloads.succeed(0, fresh);
    EXPECT_FALSE(state.isLoading());
    // The last report was 0.7, so the step to 1 comes from finishing the download and not from a
    // progress call.
    EXPECT_EQ(state.progress(), 1);
    EXPECT_EQ(divisionNames(state), QStringList{QStringLiteral("ঢাকা")});
    EXPECT_EQ(stored(), fresh) << "the box keeps the service's list unchanged";
    // The time comes from the clock set in SetUp and is kept down to the millisecond.
    EXPECT_EQ(LocalSave::get(VoterListParentState::downloadedTimeKey), QStringLiteral("2026-01-12 09:30:15.250"));
}

TEST_F(LoadTest, OfflineWithAStoredTreeMakesNoRequest)
{
    store(divisions({"খুলনা", "সিলেট"}));
    // A download time years in the past: the age of the stored tree does not cause a request when
    // there is no network.
    LocalSave::set(VoterListParentState::downloadedTimeKey, QStringLiteral("2020-01-01 00:00:00.000"));
    state.checkExistingLookUpDataAndLoad(/*online=*/false);
    EXPECT_TRUE(downloads.calls.empty());
    EXPECT_FALSE(state.isLoading());
    EXPECT_EQ(divisionNames(state), (QStringList{QStringLiteral("খুলনা"), QStringLiteral("সিলেট")}));
}

TEST_F(LoadTest, FailedDownloadChangesNothing)
{
    // Offline with nothing stored: the download is tried and fails; the tab tells so.
    state.loadLookUpData(false);
    ASSERT_EQ(downloads.calls.size(), 1u);
    downloads.calls[0].progress(0.2);
    downloads.fail(0);
    EXPECT_FALSE(state.isLoading());
    EXPECT_TRUE(state.loadFailed());
    // A failure leaves the progress where it stopped; it is neither reset nor completed.
    EXPECT_DOUBLE_EQ(state.progress(), 0.2);
    EXPECT_TRUE(stored().empty());
    // No time is written for a failed download, so a stored time means that a tree really arrived.
    EXPECT_FALSE(LocalSave::get(VoterListParentState::downloadedTimeKey).has_value());

    // A forced load that fails after a good one keeps the tree, the box and the time.
    store(divisions({"রংপুর"}));
    state.loadLookUpData(true);
    // Index 1, because the failed download above stays in the list as 0; the forced one below is
    // 2.
    downloads.succeed(1, divisions({"রাজশাহী"}));
    const auto time = LocalSave::get(VoterListParentState::downloadedTimeKey);
    // Moving the clock on makes a time written by the failed load differ from the one kept in
    // `time`.
    Clock::setNow(QDateTime(QDate(2026, 1, 13), QTime(8, 0)));
    state.loadLookUpData(false, /*overrideLocalData=*/true);
    EXPECT_FALSE(state.isLoading()) << "a forced load keeps the chooser on screen";
    downloads.fail(2);
    EXPECT_FALSE(state.isLoading());
    EXPECT_EQ(divisionNames(state), QStringList{QStringLiteral("রাজশাহী")});
    EXPECT_EQ(stored(), divisions({"রাজশাহী"}));
    EXPECT_EQ(LocalSave::get(VoterListParentState::downloadedTimeKey), time);
}

TEST_F(LoadTest, ForcedLoadDownloadsAlsoOffline)
{
    store(divisions({"বরিশাল"}));
    // The plain load settles for the stored tree, so the request counted below can only come from
    // the forced one.
    state.loadLookUpData(false);
    ASSERT_TRUE(downloads.calls.empty());
    state.loadLookUpData(false, true);
    ASSERT_EQ(downloads.calls.size(), 1u);
    downloads.succeed(0, divisions({"বরিশাল", "ঢাকা"}));
    EXPECT_EQ(state.lookupData().size(), 2u);
}

TEST_F(LoadTest, UnreadableDownloadIsRefusedAndTheStoredTreeKept)
{
    RecordingFeedback feedback;
    ScreenStack stack;
    // The screen is on the current stack and set as the state's context, so the message about the
    // unreadable tree has a screen to appear on.
    ScreenStack::setCurrent(&stack);
    auto *screen = new QObject;
    stack.push(screen);
    state.setContext(screen);

    const json good = divisions({"চট্টগ্রাম"});
    store(good);
    state.loadLookUpData(true);
    // The district's id is text where a number is needed. One wrong value two levels down refuses
    // the whole tree, so nothing of it is shown or stored.
    downloads.succeed(0, json::parse(R"([{"id": 1, "districts": [{"id": "12", "nameBn": "ফেনী"}]}])"));

    ASSERT_EQ(feedback.alerts.size(), 1u);
    EXPECT_EQ(feedback.alerts[0].type, AlertType::error);
    // Only the beginning is compared, since the text goes on with details of the error.
    EXPECT_TRUE(feedback.alerts[0].text.startsWith(VoterListParentState::unreadableTreeText));
    EXPECT_EQ(stored(), good);
    EXPECT_FALSE(LocalSave::get(VoterListParentState::downloadedTimeKey).has_value());
    // The stored tree is shown instead.
    EXPECT_FALSE(state.isLoading());
    EXPECT_FALSE(state.loadFailed());
    EXPECT_EQ(divisionNames(state), QStringList{QStringLiteral("চট্টগ্রাম")});

    // A screen no longer displayed gets no message.
    stack.pop();
    // The stack is a local variable, so the global pointer to it has to be cleared before it goes
    // out of scope.
    ScreenStack::setCurrent(nullptr);
}

// A load whose download fails (the service not answering while the network is up, no
// network, a tree that cannot be read) never leaves the tab on its loading view: the
// stored tree is shown as on the offline road, or, with nothing stored, the failure. Once
// the service answers again the tree is asked for again, once.
TEST_F(LoadTest, AFailedLoadShowsTheStoredTreeOrTheFailureAndLoadsAgainWhenTheServiceAnswers)
{
    const struct {
        const char *name;
        bool stored;
        bool online;
        bool forced;        // the app bar's refresh on a tab that shows nothing yet
        bool unreadable;    // the download brings a tree that cannot be read
    } cases[] = {
        {"service down, tree stored", true, true, false, false},
        {"service down, nothing stored", false, true, false, false},
        {"no network, nothing stored", false, false, false, false},
        {"unreadable download, tree stored", true, true, false, true},
        {"forced on a failed tab, nothing stored", false, true, true, false},
    };
    // The trees themselves come from the hand-made downloads; the real service is here so that it
    // can go away and answer again, which is what sets off a retry.
    TestService &service = env.startService();
    ServiceWatch::instance().resetForTests();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ManualDownloads calls;
        VoterListParentState fresh;
        fresh.setDownloader(calls.downloader());
        // The retry asks this check for itself, whatever the case passed as `online`, so it finds
        // a network even where the first load had none.
        fresh.setOnlineCheck([] { return true; });
        if (c.stored)
            store(divisions({"খুলনা", "সিলেট"}));
        else
            HiveDatabase::set(VoterListParentState::lookupBoxKey, json::array());
        // The box outlives the cases, so a case with nothing stored first overwrites what an
        // earlier one left there.
        fresh.loadLookUpData(c.online);
        ASSERT_EQ(calls.calls.size(), 1u);
        if (c.forced) {
            calls.fail(0);
            ASSERT_TRUE(fresh.loadFailed());
            // The first failure has left a retry waiting. This load takes its place, so the
            // service's return a few lines below must not start a third download.
            fresh.loadLookUpData(c.online, /*overrideLocalData=*/true);
            EXPECT_TRUE(fresh.isLoading()) << "no chooser to keep: the tab shows the load";
            EXPECT_FALSE(fresh.loadFailed());
            ASSERT_EQ(calls.calls.size(), 2u);
            // The service answers while that download is under way: it is the reload.
            serviceGoneAndBack(service);
            ASSERT_EQ(calls.calls.size(), 2u);
        }
        // The download whose end is under test: 0 in the plain cases, 1 in the forced one. The
        // retry is therefore number failing + 1, and the total becomes failing + 2, which is 2 or
        // 3.
        const size_t failing = calls.calls.size() - 1;
        if (c.unreadable)
            calls.succeed(failing, json::parse(R"([{"id": 1, "districts": [{"id": "12", "nameBn": "ফেনী"}]}])"));
        else
            calls.fail(failing);

        EXPECT_FALSE(fresh.isLoading());
        // A failure is shown only when there is no stored tree to fall back on.
        EXPECT_EQ(fresh.loadFailed(), !c.stored);
        EXPECT_EQ(divisionNames(fresh), c.stored ? (QStringList{QStringLiteral("খুলনা"), QStringLiteral("সিলেট")})
                                                 : QStringList());

        // The service answers again: one new download, which then fills the tab.
        serviceGoneAndBack(service);
        // The new download is started by the service's return alone; the test calls no load.
        ASSERT_EQ(calls.calls.size(), failing + 2);
        EXPECT_EQ(fresh.isLoading(), !c.stored) << "a shown tree stays while the new one comes";
        calls.succeed(failing + 1, divisions({"ঢাকা"}));
        EXPECT_FALSE(fresh.isLoading());
        EXPECT_FALSE(fresh.loadFailed());
        EXPECT_EQ(divisionNames(fresh), QStringList{QStringLiteral("ঢাকা")});
        // After a success nothing is waiting any more, so another outage and return bring no
        // further request.
        serviceGoneAndBack(service);
        EXPECT_EQ(calls.calls.size(), failing + 2) << "the retry is used up";
    }
}

TEST_F(LoadTest, OnlyTheNewestLoadSetsTheTree)
{
    store(divisions({"ময়মনসিংহ"}));
    // Newer finishes first; the older one arrives afterwards and writes nothing.
    state.loadLookUpData(true);
    // Started while the first is still running. From here on the first load is out of date, and
    // neither its progress nor its result counts.
    state.loadLookUpData(true, true);
    ASSERT_EQ(downloads.calls.size(), 2u);
    downloads.calls[0].progress(0.9);
    EXPECT_EQ(state.progress(), 0) << "progress of a superseded load is ignored";
    downloads.succeed(1, divisions({"নতুন"}));
    const auto time = LocalSave::get(VoterListParentState::downloadedTimeKey);
    // With the clock moved on, a time written by the late result would differ from the one just
    // saved.
    Clock::setNow(QDateTime(QDate(2026, 2, 1), QTime(0, 0)));
    downloads.succeed(0, divisions({"পুরনো"}));
    EXPECT_EQ(divisionNames(state), QStringList{QStringLiteral("নতুন")});
    EXPECT_EQ(stored(), divisions({"নতুন"}));
    EXPECT_EQ(LocalSave::get(VoterListParentState::downloadedTimeKey), time);

    // Older finishes first while the newer one is still running: it is dropped as well.
    state.loadLookUpData(true);
    state.loadLookUpData(true);
    // The load numbered 2 ends while number 3 is still running. Being the first to finish does not
    // help it: what counts is which load was started last.
    downloads.succeed(2, divisions({"বাতিল"}));
    EXPECT_EQ(divisionNames(state), QStringList{QStringLiteral("নতুন")});
    downloads.succeed(3, divisions({"সর্বশেষ"}));
    EXPECT_EQ(divisionNames(state), QStringList{QStringLiteral("সর্বশেষ")});

    // An offline load from the box supersedes a running download too.
    state.loadLookUpData(true);
    // Served from the box within the call, so it is finished before download 4 answers. The late
    // answer then belongs to an older load and is dropped.
    state.loadLookUpData(false);
    EXPECT_EQ(divisionNames(state), QStringList{QStringLiteral("সর্বশেষ")});
    downloads.succeed(4, divisions({"দেরিতে"}));
    EXPECT_EQ(divisionNames(state), QStringList{QStringLiteral("সর্বশেষ")});
}

// What the service answers against what the box held: the stored tree, the download time
// and the requests before and after. A tree without divisions never replaces one with some.
TEST(LookupAgainstTheService, AnEmptyTreeNeverWipesTheStoredOne)
{
    using F = TestService::Failure;
    const json held = divisions({"খুলনা", "সিলেট"});
    // A day earlier than the clock set below, so a kept time and a newly written one cannot be
    // confused.
    const QString heldTime = QStringLiteral("2026-01-11 08:00:00.000");
    const QString now = QStringLiteral("2026-01-12 09:30:15.250");
    const struct {
        const char *name;
        bool stored;
        F answer;
        bool keepsStored; // box and time as before
        bool emptyAfter;  // the box holds an empty list afterwards
        bool snackBar;
    } cases[] = {
        {"a full tree replaces the stored one", true, F::None, false, false, false},
        {"an empty tree keeps the stored one", true, F::EmptyList, true, false, true},
        {"an empty tree with nothing stored is stored", false, F::EmptyList, false, true, false},
        {"a failed download keeps the stored one", true, F::ServerError, true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new environment for each case, so the box and the saved time hold just what the case
        // puts there.
        TestEnv env;
        env.startService();
        HiveDatabase::initialize();
        Clock::setNow(QDateTime(QDate(2026, 1, 12), QTime(9, 30, 15, 250)));
        RecordingFeedback feedback;
        ScreenStack stack;
        ScreenStack::setCurrent(&stack);
        auto *screen = new QObject;
        stack.push(screen);
        if (c.stored) {
            HiveDatabase::set(VoterListParentState::lookupBoxKey, held);
            LocalSave::set(VoterListParentState::downloadedTimeKey, heldTime);
        }
        env.service->setFailure("/api/data/object/lookup", c.answer);

        VoterListParentState state;
        state.setContext(screen);
        bool finished = false;
        // Connected before the load begins. Here the answer comes from the service, so the end has
        // to be waited for.
        QObject::connect(&state, &VoterListParentState::loadFinished, [&finished] { finished = true; });
        state.loadLookUpData(/*online=*/true);
        ASSERT_TRUE(waitUntil([&] { return finished; }));

        // An empty or failed answer is not asked for again by itself within the load.
        EXPECT_EQ(env.service->requestsTo("/api/data/object/lookup").size(), 1u);
        const json box = HiveDatabase::get(VoterListParentState::lookupBoxKey);
        const auto time = LocalSave::get(VoterListParentState::downloadedTimeKey);
        if (c.keepsStored) {
            EXPECT_EQ(box, held);
            EXPECT_EQ(time, heldTime);
        } else {
            // With nothing stored, an empty tree is accepted like any other: the box gets the
            // empty list and the time is written.
            EXPECT_EQ(box.empty(), c.emptyAfter);
            EXPECT_EQ(time, now);
        }
        if (c.keepsStored && c.answer == F::EmptyList) {
            EXPECT_FALSE(state.isLoading());
            EXPECT_EQ(divisionNames(state), (QStringList{QStringLiteral("খুলনা"), QStringLiteral("সিলেট")}));
        }
        // Counts this one text only, because a failed download may raise messages of its own that
        // are not under test here.
        const auto shown = std::count_if(feedback.snackBars.begin(), feedback.snackBars.end(), [](const auto &b) {
            return b.text == VoterListParentState::emptyTreeKeptText;
        });
        EXPECT_EQ(shown, c.snackBar ? 1 : 0);
        // Cleared in each round, since the stack it points to ends with the round.
        ScreenStack::setCurrent(nullptr);
    }
}

// ---- Opening centres -----------------------------------------------------------------

TEST(ChooserAccess, VisitorRules)
{
    struct Case {
        bool visitor;
        bool listsPublic;
        bool allLists;
        bool myArea;
    };
    // Someone who is not a visitor may open both ways, whatever the setting. A visitor may open
    // from all lists only while the lists are public, and from the own area in no case.
    const std::vector<Case> cases = {
        {false, false, true, true},
        {false, true, true, true},
        {true, true, true, false},
        {true, false, false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(VoterListParentState::mayOpenFromAllLists(c.visitor, c.listsPublic), c.allLists);
        EXPECT_EQ(VoterListParentState::mayOpenFromMyArea(c.visitor), c.myArea);
    }
}

// An entry takes the first centre id if it is a number, else 0: [501, 502] gives 501, while "501"
// as text gives 0. A numeric area code becomes text, and a missing one leaves the title out. With
// nothing stored, the database key is the centre id written as text.
TEST(ChooserAccess, ContributorAreasGiveTitleCentreAndDatabaseKey)
{
    TestEnv env; // nothing stored: every entry opens its centre's own roll
    struct Case {
        const char *entry;
        qint64 centreId;
        std::optional<QString> title;
        QString key;
    };
    const std::vector<Case> cases = {
        {R"({"areaCode": "A12", "centerIds": [501, 502]})", 501, QStringLiteral("A12"), QStringLiteral("501")},
        {R"({"areaCode": "B7"})", 0, QStringLiteral("B7"), QStringLiteral("0")},
        {R"({"areaCode": "B8", "centerIds": null})", 0, QStringLiteral("B8"), QStringLiteral("0")},
        {R"({"areaCode": "B9", "centerIds": []})", 0, QStringLiteral("B9"), QStringLiteral("0")},
        {R"({"areaCode": "C1", "centerIds": ["501"]})", 0, QStringLiteral("C1"), QStringLiteral("0")},
        {R"({"areaCode": 4417, "centerIds": [7041]})", 7041, QStringLiteral("4417"), QStringLiteral("7041")},
        {R"({"centerIds": [6101]})", 6101, std::nullopt, QStringLiteral("6101")},
        {R"(5)", 0, std::nullopt, QStringLiteral("0")},
    };
    json list = json::array();
    for (const Case &c : cases)
        list.push_back(json::parse(c.entry));
    const auto areas = VoterListParentState::contributorAreas(list);
    // Even the entry that is a bare 5 gives an area, so the areas line up with the cases by index.
    // The size has to match before the loop uses that index.
    ASSERT_EQ(areas.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(areas[i].center.id, cases[i].centreId) << cases[i].entry;
        EXPECT_EQ(areas[i].center.nameBn, cases[i].title) << cases[i].entry;
        EXPECT_EQ(VoterListParentState::databaseKeyOf(areas[i]), cases[i].key) << cases[i].entry;
    }
    // A missing list and an empty one both give no areas, so the caller needs no check beforehand.
    EXPECT_TRUE(VoterListParentState::contributorAreas(std::nullopt).empty());
    EXPECT_TRUE(VoterListParentState::contributorAreas(json::array()).empty());
}

} // namespace
