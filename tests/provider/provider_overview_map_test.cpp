/*
 * Checks how the overview map's tree is loaded, kept and shown, from a reply of the test service
 * or from the stored copy in the Hive box. The provider tests share one fixture whose online flag
 * picks the source, and which records the message and progress at each change notification. Loads
 * end through a callback, so tests wait for it before they look at the provider. The plain tests
 * near the middle call the document reader directly, with no service or provider. Later tests stop
 * and restart the service, or drive the map's camera, in an order where each step builds on the
 * one before.
 */
#include "../api/api_test_support.h"
#include "api/service_watch.h"
#include "overview_sample.h"
#include "provider/after_frame.h"
#include "seal.h"
#include "support/deflate_bomb.h"
#include "provider/overview_document.h"
#include "provider/provider_overview_map.h"
#include "service/hive_database.h"
#include "support/hive_bytes.h"
#include "support/service_return.h"
#include "support/wait.h"

#include <gmock/gmock.h>
#include <map>

using nlohmann::json;

namespace {

// A small tree in the service's shape: two divisions, one district each with seats.
json smallTree()
{
    // The two figures are percentages for the same two parties in a fixed order, so parties(40,
    // 35) gives Party.BNP 40 and Party.TKV 35.
    auto parties = [](double bnp, double tkv) {
        return json::array({{{"name", "Party.BNP"}, {"percentage", bnp}}, {{"name", "Party.TKV"}, {"percentage", tkv}}});
    };
    // Only the path Dhaka, Gazipur, Gazipur-01, Kaliakair is filled in; Sylhet has nothing but a
    // name. Tests recognise this tree by its 2 divisions and 1 constituency, so a node added here
    // changes their expected counts.
    return {{"name", "Bangladesh"},
            {"parties", parties(40, 35)},
            {"divisions",
             {{{"name", "Dhaka"},
               {"parties", parties(52, 30)},
               {"districts",
                {{{"name", "Gazipur"},
                  {"parties", parties(20, 60)},
                  {"constituencies",
                   {{{"name", "Gazipur-01"}, {"upazillas", {{{"name", "Kaliakair"}, {"unions", json::array()}}}}}}}}}}},
              {{"name", "Sylhet"}}}}};
}

// What a good download of the service's sample keeps: its tree in the stored form.
json sampleStored()
{
    // The sample is turned into text and read by the same reader as a download, so the expected
    // value passes through the same conversion as the value found in the box. The seed is the
    // default one of the service's options; another seed would be expected to give another tree.
    const std::string reply = json(overview_sample::tree(TestService::Options{}.seed)).dump();
    return OverviewDocument::storedForm(OverviewDocument::fromReply(reply).tree);
}

// Fixture for the provider tests. Each test gets a new provider, an object that stands for the
// asking screen, and logs that start empty.
class ProviderOverviewMapTest : public ApiTest
{
protected:
    // The base class is set up first, then the Hive database, because tests write to the box
    // before their first load. The online source reads the member at the time of the question, so
    // a test can go online or offline between two loads.
    void SetUp() override
    {
        ApiTest::SetUp();
        HiveDatabase::initialize();
        provider.setOnlineSource([this] { return online; });
        QObject::connect(&provider, &ProviderBase::changed, [this] {
            ++notifications;
            messages.push_back(provider.message().value_or(QStringLiteral("<none>")));
            progress.push_back(provider.progress());
        });
    }

    // Runs one load to its end and returns its outcome. The callback may come within the call, as
    // in an offline run, or later from the event loop, so the flag is waited on in both cases. A
    // load that does not end within the 15000 limit fails the test.
    ProviderOverviewMap::LoadOutcome load()
    {
        bool called = false;
        ProviderOverviewMap::LoadOutcome outcome;
        provider.loadInitialData(&screen, [&](const ProviderOverviewMap::LoadOutcome &o) {
            outcome = o;
            called = true;
        });
        EXPECT_TRUE(waitFor(called, 15000));
        return outcome;
    }

    // Later loads ask the service instead of the box. The token is stored before the flag is
    // turned on, so the first online request already finds it.
    void startOnline()
    {
        service();
        LocalSave::set(QStringLiteral("accessToken"), QStringLiteral("tok-overview"));
        online = true;
    }

    // Handed to each load as the screen that asks for it. It is declared before the provider and
    // so outlives it, since members are destroyed in reverse order.
    QObject screen;
    ProviderOverviewMap provider;
    bool online = false;
    int notifications = 0;
    std::vector<QString> messages;
    std::vector<double> progress;
};

} // namespace

TEST_F(ProviderOverviewMapTest, NewObjectHoldsTheInitialValues)
{
    // A separate object is used because the fixture's own provider already has an online source
    // and a listener. Loading is true before a load has been asked for, so a screen built early
    // sees a load under way and not an empty result.
    ProviderOverviewMap fresh;
    EXPECT_TRUE(fresh.isLoading());
    EXPECT_FALSE(fresh.hasError());
    EXPECT_EQ(fresh.progress(), 0.0);
    EXPECT_FALSE(fresh.message());
    EXPECT_EQ(fresh.level(), MapLevel::country);
    EXPECT_EQ(fresh.breadcrumb(), QStringList{"Country"});
    EXPECT_FALSE(fresh.tree());
    EXPECT_TRUE(fresh.constituencyNodes().isEmpty());
    EXPECT_FALSE(fresh.mapReady());
    EXPECT_TRUE(fresh.packageName().isEmpty());
    EXPECT_FALSE(fresh.sortColumn());
}

TEST_F(ProviderOverviewMapTest, OfflineWithNothingStoredLoadsAnEmptyTree)
{
    const auto outcome = load();
    EXPECT_TRUE(outcome.ok());
    // Three steps and the end make four notifications. No download or conversion step is reported
    // offline, and progress stays at 0.0 until the end sets it to 1.0 and removes the message.
    EXPECT_EQ(notifications, 4);
    EXPECT_EQ(messages, (std::vector<QString>{"Loading map data...", "Building map tree...", "Loading map geometry...",
                                              "<none>"}));
    EXPECT_EQ(progress, (std::vector<double>{0.0, 0.0, 0.0, 1.0}));
    // With nothing stored the tree exists but is empty: its name is an empty text and its division
    // list is absent. Callers must therefore check the divisions as well as the tree.
    ASSERT_TRUE(provider.tree());
    EXPECT_EQ(provider.tree()->name(), "");
    EXPECT_FALSE(provider.tree()->divisions());
    EXPECT_TRUE(provider.constituencyNodes().isEmpty());
    EXPECT_FALSE(provider.isLoading());
    EXPECT_FALSE(provider.hasError());
    // The shapes are loaded apart from the tree, so they are complete even though the tree is
    // empty. Their 8 divisions need not match the tree's count; the service's sample tree has 9.
    EXPECT_EQ(provider.divisionFeatures().size(), 8);
    EXPECT_EQ(provider.districtFeatures().size(), 64);
    EXPECT_EQ(provider.upazilaFeatures().size(), 544);
    EXPECT_EQ(provider.constituencyFeatures().size(), 300);
}

TEST_F(ProviderOverviewMapTest, OfflineReadsTheStoredTreeAndANonMapAsEmpty)
{
    HiveDatabase::set(ProviderOverviewMap::treeKey, smallTree());
    EXPECT_TRUE(load().ok());
    ASSERT_TRUE(provider.tree());
    EXPECT_EQ(provider.tree()->divisions()->size(), 2);
    ASSERT_EQ(provider.constituencyNodes().size(), 1);
    EXPECT_EQ(provider.constituencyNodes()[0].name(), "Gazipur-01");
    EXPECT_EQ(messages.front(), "Loading map data...");

    // A text under the tree's key is read as an empty tree and not as a failure. It also replaces
    // the tree of the first load, so the 2 divisions seen above must be gone.
    HiveDatabase::set(ProviderOverviewMap::treeKey, "not a tree");
    EXPECT_TRUE(load().ok());
    EXPECT_FALSE(provider.tree()->divisions());
    EXPECT_FALSE(provider.hasError());
}

TEST_F(ProviderOverviewMapTest, OnlineRunReportsEachStepAndKeepsTheTree)
{
    startOnline();
    // A slowly sent body makes the download report parts of the reply. The 40.00% looked for below
    // is such a part: a fraction of 0.2, doubled.
    service().setFailure("/api/map/voterMap", TestService::Failure::SlowBody, 300);
    const auto outcome = load();
    ASSERT_TRUE(outcome.ok()) << outcome.error.value_or("").toStdString();

    EXPECT_THAT(messages, ::testing::Contains(QStringLiteral("Downloading... 40.00%")));
    // The report of the whole reply (0.4) and then the three pipeline steps.
    // The last report at 0.8 is the whole reply's; the chunk reports come before it.
    const auto last = std::find(progress.rbegin(), progress.rend(), 0.8);
    ASSERT_NE(last, progress.rend());
    // The base of a reverse iterator lies one place after the element it stands for, so one step
    // back gives a forward iterator to the same 0.8.
    const auto at = last.base() - 1;
    // Progress is twice the reported fraction: 0.4, 0.7, 0.85 and 1.0 become 0.8, 1.4, 1.7 and
    // 2.0. The value therefore passes 1 during an online run and is set to 1.0 only at the end.
    EXPECT_EQ(std::vector<double>(at, at + 4), (std::vector<double>{0.8, 1.4, 1.7, 2.0}));
    const size_t i = size_t(at - progress.begin());
    EXPECT_EQ(messages[i], "Downloading... 80.00%");
    // The pipeline's three reports are beyond the limit for the download text, so the message
    // stays at 80.00% while the progress goes on to 2.0.
    EXPECT_EQ(messages[i + 3], "Downloading... 80.00%");
    EXPECT_EQ(messages[i + 4], "Converting data...");
    EXPECT_EQ(messages[i + 5], "Building map tree...");
    EXPECT_EQ(messages[i + 6], "Loading map geometry...");
    EXPECT_EQ(provider.progress(), 1.0);
    EXPECT_FALSE(provider.message());
    EXPECT_FALSE(provider.isLoading());

    ASSERT_TRUE(provider.tree());
    EXPECT_EQ(provider.tree()->divisions()->size(), 9);
    EXPECT_EQ(provider.constituencyNodes().size(), 300);
    // The box holds the converted form and not the reply's own text, so the comparison is with the
    // sample after the same conversion.
    EXPECT_EQ(HiveDatabase::get(ProviderOverviewMap::treeKey), sampleStored());
}

TEST_F(ProviderOverviewMapTest, ProgressTextStopsBelowTheFullBar)
{
    // The text shows twice the fraction as a percentage, and changes only while the doubled value
    // is below 0.99. For example 0.494 gives 0.988 and the text 98.80%, while 0.495 gives 0.99 and
    // leaves that text alone. A comparison with NaN is false, so NaN also keeps the previous text.
    struct Case {
        double fraction;
        QString message;
    };
    const Case cases[] = {
        {0.25, "Downloading... 50.00%"},
        {0.494, "Downloading... 98.80%"},
        {0.495, "Downloading... 98.80%"}, // 0.99 is not below 0.99: unchanged
        {0.0625, "Downloading... 12.50%"},
        {std::nan(""), "Downloading... 12.50%"},
    };
    // The order of the cases matters, because a case that leaves the message unchanged expects the
    // text of the case before it. A notification is sent either way, since the progress may have
    // moved.
    for (const auto &c : cases) {
        const int before = notifications;
        provider.handleLoadProgress(c.fraction);
        EXPECT_EQ(provider.message().value_or(""), c.message) << c.fraction;
        EXPECT_EQ(notifications, before + 1);
    }
}

TEST_F(ProviderOverviewMapTest, FirstMapEventSetsReadyOnce)
{
    provider.handleMapEvent();
    // The second event must be silent. Map events can be frequent, and a notification for each
    // would rebuild the listeners for nothing.
    provider.handleMapEvent();
    EXPECT_TRUE(provider.mapReady());
    EXPECT_EQ(notifications, 1);
}

TEST_F(ProviderOverviewMapTest, ServerErrorKeepsDataAndStoredCopy)
{
    HiveDatabase::set(ProviderOverviewMap::treeKey, smallTree());
    ASSERT_TRUE(load().ok());
    // The first load is offline and puts the stored tree in the provider. This copy is later
    // compared by node identity, which shows that the failed run kept the held tree and did not
    // build an equal one.
    const auto before = *provider.tree();

    startOnline();
    service().setFailure("/api/map/voterMap", TestService::Failure::ServerError);
    const auto outcome = load();
    EXPECT_TRUE(outcome.error);
    EXPECT_TRUE(provider.hasError());
    EXPECT_FALSE(provider.isLoading());
    EXPECT_FALSE(provider.message());
    EXPECT_TRUE(provider.tree()->isSameNode(before));
    EXPECT_EQ(HiveDatabase::get(ProviderOverviewMap::treeKey), smallTree());
}

TEST_F(ProviderOverviewMapTest, RejectedTreeDoesNotReplaceTheGoodCopy)
{
    HiveDatabase::set(ProviderOverviewMap::treeKey, smallTree());
    startOnline();
    // Here the request itself succeeds and the tree is what gets refused. The box must still hold
    // the small tree, so a download may be stored only after its tree has been read.
    overview_sample::setVariant(service(), "rejected");
    const auto outcome = load();
    EXPECT_TRUE(outcome.error);
    EXPECT_TRUE(provider.hasError());
    EXPECT_EQ(HiveDatabase::get(ProviderOverviewMap::treeKey), smallTree());
}

TEST_F(ProviderOverviewMapTest, OlderRunFailingLastWritesNothing)
{
    HiveDatabase::set(ProviderOverviewMap::treeKey, smallTree());
    startOnline();
    service().setFailure("/api/map/voterMap", TestService::Failure::ServerError);
    bool olderDone = false;
    ProviderOverviewMap::LoadOutcome older;
    // Started without waiting, so two runs overlap. The callback writes to local variables by
    // reference, which is why the test waits for this run before it ends.
    provider.loadInitialData(&screen, [&](const ProviderOverviewMap::LoadOutcome &o) {
        older = o;
        olderDone = true;
    });
    online = false; // the newer run reads the stored copy, within its call
    EXPECT_TRUE(load().ok());
    ASSERT_TRUE(waitFor(olderDone));
    // The older run still calls back, but marked as superseded. Its server error must not reach
    // the provider, which keeps the newer run's tree, loading state and lack of an error.
    EXPECT_TRUE(older.superseded);
    EXPECT_FALSE(provider.hasError());
    EXPECT_FALSE(provider.isLoading());
    EXPECT_EQ(provider.tree()->divisions()->size(), 2);
}

TEST_F(ProviderOverviewMapTest, ConvertToMapTurnsEveryKeyIntoText)
{
    using K = BoxValue::Kind;
    // A value that is not a map gives an empty text map instead of an exception, whether it is a
    // list, a text, null or a number.
    for (const BoxValue &notMap : {BoxValue::list({}), BoxValue("text"), BoxValue(), BoxValue(3)}) {
        const auto out = ProviderOverviewMap::convertToMap(notMap);
        EXPECT_EQ(out.kind(), K::textMap);
        EXPECT_TRUE(out.entries().empty());
    }

    // A list that will sit inside another list, with a map keyed by a number in it. It shows where
    // the conversion stops.
    const BoxValue inner = BoxValue::list({BoxValue::anyMap({{BoxValue(1), BoxValue("x")}})});
    // The number 1 and the text "1" become the same key, so these seven entries give six keys. The
    // first one fixes the place in the order and the last one fixes the value: "1" stays fourth
    // and holds "later".
    const BoxValue input = BoxValue::anyMap({
        {BoxValue(-3), BoxValue("minus")},
        {BoxValue(true), BoxValue(1.5)},
        {BoxValue(), BoxValue(2)},
        {BoxValue(1), BoxValue("first")},
        {BoxValue("1"), BoxValue("later")},
        {BoxValue("list"), BoxValue::list({BoxValue::anyMap({{BoxValue(7), BoxValue()}}), BoxValue("t"), inner})},
        {BoxValue("map"), BoxValue::anyMap({{BoxValue(2), BoxValue(false)}})},
    });
    const BoxValue before = input;
    const auto out = ProviderOverviewMap::convertToMap(input);
    ASSERT_EQ(out.kind(), K::textMap);
    std::vector<std::string> keys;
    for (const auto &e : out.entries())
        keys.push_back(e.key.text());
    EXPECT_EQ(keys, (std::vector<std::string>{"-3", "true", "null", "1", "list", "map"}));
    EXPECT_EQ(out.find("1")->text(), "later");
    EXPECT_EQ(out.find("true")->real(), 1.5);
    EXPECT_EQ(out.find("null")->integer(), 2);

    // Maps directly in a list are converted, so the number 7 becomes the key "7". Other items pass
    // through, and a nested list is handed on as the same object with its maps still keyed by any
    // kind.
    const auto &list = out.find("list")->items();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].kind(), K::textMap);
    EXPECT_EQ(list[0].find("7")->kind(), K::null);
    EXPECT_EQ(list[1].text(), "t");
    EXPECT_TRUE(list[2].sharesWith(inner)); // a list inside a list is the same object
    EXPECT_EQ(list[2].items()[0].kind(), K::anyMap);
    EXPECT_EQ(out.find("map")->kind(), K::textMap);
    // The outer list must be a new object, because its maps were replaced. Changing it in place
    // would alter the input, which the next check excludes.
    EXPECT_FALSE(out.find("list")->sharesWith(input.find("list") ? *input.find("list") : BoxValue()));
    EXPECT_EQ(input, before);
}

TEST_F(ProviderOverviewMapTest, ConvertToMapRefusesAbsurdNesting)
{
    // The loop wraps an empty map 40 times, giving 41 maps in one another. The conversion must
    // answer this with an exception and not with ever deeper recursion.
    BoxValue doc = BoxValue::anyMap({});
    for (int i = 0; i < 40; ++i)
        doc = BoxValue::anyMap({{BoxValue("n"), doc}});
    EXPECT_THROW(ProviderOverviewMap::convertToMap(doc), std::runtime_error);
}

namespace {

// Flushing first brings pending writes into the file, so two readings differ if anything was
// written between them. The comparison covers the whole box and not only the tree's key.
QByteArray boxFile()
{
    HiveDatabase::box().flush();
    return hive_bytes::readFile(HiveDatabase::box().path());
}

} // namespace

// A reply that fails or holds no usable tree: the stored copy stays byte for byte, the
// tree held stays, one alert tells it; the next good reply then replaces both.
TEST_F(ProviderOverviewMapTest, AReplyWithoutAUsableTreeChangesNothingAndIsToldOnce)
{
    HiveDatabase::set(ProviderOverviewMap::treeKey, smallTree());
    ASSERT_TRUE(load().ok());
    startOnline();
    // A case without a failure relies on its variant alone. The alert is normally the prefix
    // "Failed to load data: " followed by the reader's or the server's text; not found has a text
    // of its own without the prefix.
    const struct {
        const char *what;
        std::optional<TestService::Failure> failure;
        const char *variant;
        QString alert;
    } cases[] = {
        {"an empty object", TestService::Failure::EmptyObject, "sample",
         "Failed to load data: " + OverviewDocument::emptyTreeText},
        {"an empty list", TestService::Failure::EmptyList, "sample",
         "Failed to load data: " + BulkDataText::wrongKind},
        {"a node the reader refuses", std::nullopt, "rejected",
         "Failed to load data: " + OverviewDocument::unreadableTreeText},
        {"a server error", TestService::Failure::ServerError, "sample",
         "Failed to load data: Exception: API failed with status: 500"},
        {"not found", TestService::Failure::NotFound, "sample", "কোন ডাটা পাওয়া যায়নি"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Taken anew for each case, after the earlier failures, so a change is blamed on the case
        // that made it.
        const MapTreeModel before = *provider.tree();
        const QByteArray stored = boxFile();
        // The list must be empty before the load, since the check below expects exactly one alert
        // from this case.
        feedback.alerts.clear();
        overview_sample::setVariant(service(), c.variant);
        if (c.failure)
            service().setFailure("/api/map/voterMap", *c.failure);
        const auto outcome = load();
        // Removed right after the load, so that the next case, which may set no failure, is not
        // answered with this one.
        service().clearFailures();
        EXPECT_TRUE(outcome.error);
        EXPECT_TRUE(provider.hasError());
        EXPECT_FALSE(provider.isLoading());
        EXPECT_TRUE(provider.tree()->isSameNode(before));
        EXPECT_TRUE(provider.hasUsableTree());
        EXPECT_EQ(provider.constituencyNodes().size(), 1);
        EXPECT_EQ(boxFile(), stored);
        EXPECT_EQ(alertTexts(), std::vector<std::string>{c.alert.toStdString()});
    }

    // The same provider must recover: one good reply clears the error, replaces the tree and the
    // stored copy, and raises no alert.
    overview_sample::setVariant(service(), "sample");
    feedback.alerts.clear();
    ASSERT_TRUE(load().ok());
    EXPECT_FALSE(provider.hasError());
    EXPECT_EQ(provider.tree()->divisions()->size(), 9);
    EXPECT_EQ(provider.constituencyNodes().size(), 300);
    EXPECT_EQ(HiveDatabase::get(ProviderOverviewMap::treeKey), sampleStored());
    EXPECT_TRUE(feedback.alerts.empty());
}

// A 250 KB reply that inflates to 250 MiB: refused as the tree's reader refuses a tree
// beyond its size, after inflating no more than that size. Its checksum is wrong, so an
// archive inflated to its end would be refused as damaged instead.
TEST_F(ProviderOverviewMapTest, AReplyInflatingBeyondTheTreesBoundIsRefusedWithoutInflatingIt)
{
    HiveDatabase::set(ProviderOverviewMap::treeKey, smallTree());
    ASSERT_TRUE(load().ok());
    startOnline();
    const struct {
        const char *what;
        // The size written in the archive; none means the true one. With 1024 declared, a check of
        // the declared size alone would let the archive through, so the bound must hold while
        // inflating.
        std::optional<std::uint32_t> declared;
    } cases[] = {{"its true size declared", std::nullopt}, {"1 KiB declared", 1024}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string zip = deflate_bomb::zip({.declaredSize = c.declared, .wrongChecksum = true});
        ASSERT_LT(zip.size(), 300'000u);
        // The archive is encrypted with the service's key, so it is refused where it is inflated
        // and not earlier as an unreadable reply. The reply serves one request, and each case sets
        // its own.
        service().replyOnce("/api/map/voterMap", seal::encrypt(zip, TestService::key()));
        const MapTreeModel before = *provider.tree();
        const QByteArray stored = boxFile();
        feedback.alerts.clear();
        const auto outcome = load();
        EXPECT_TRUE(outcome.error);
        EXPECT_TRUE(provider.hasError());
        EXPECT_TRUE(provider.tree()->isSameNode(before));
        EXPECT_EQ(boxFile(), stored);
        // Both cases expect the text for a tree that is too large. A text about damage would mean
        // that inflation reached the checksum at the end.
        const QString alert = QStringLiteral("Failed to load data: ") + OverviewDocument::tooLargeText;
        EXPECT_EQ(alertTexts(), std::vector<std::string>{alert.toStdString()});
    }
}

TEST(OverviewDocument, RepliesAreBoundedReadAndMustHoldADivision)
{
    // Together with "divisions" this makes 20,001 keys in the root. The text is valid JSON and
    // holds a division, so only the limit on keys can refuse it.
    const std::string manyKeys = [] {
        std::string s = "{\"divisions\": [{\"name\": \"A\"}]";
        for (int i = 0; i < 20'000; ++i)
            s += ",\"k" + std::to_string(i) + "\": 0";
        return s + "}";
    }();
    // The root and the named division come on top of maxObjects empty nodes, so the tree is two
    // objects over the limit whatever its value.
    const std::string manyNodes = [] {
        std::string s = "{\"divisions\": [{\"name\": \"A\"}";
        for (std::size_t i = 0; i < OverviewDocument::maxObjects; ++i)
            s += ",{}";
        return s + "]}";
    }();
    // The padding alone is as long as the whole text may be, and the rest of the object takes it
    // over the limit.
    const std::string huge = "{\"divisions\": [{\"name\": \"A\"}], \"pad\": \""
                             + std::string(OverviewDocument::maxTextBytes, 'x') + "\"}";
    // An empty refusal means the text must be read. A single empty node in the division list is
    // enough for a usable tree, while an empty or null list is not, even when the root has
    // parties. Brackets nested 100 deep are well-formed JSON, yet they are refused with the same
    // text as broken JSON.
    const struct {
        const char *what;
        std::string text;
        std::optional<QString> refusal; // none: read
    } cases[] = {
        {"one division", R"({"divisions": [{"name": "A", "parties": [{"name": "P.BNP", "percentage": 4}]}]})", {}},
        {"unknown keys and levels", R"({"level": 1, "x": {"y": [1]}, "divisions": [{}]})", {}},
        {"an empty object", "{}", OverviewDocument::emptyTreeText},
        {"an empty division list", R"({"divisions": [], "parties": [{"name": "P.BNP"}]})",
         OverviewDocument::emptyTreeText},
        {"divisions null", R"({"divisions": null})", OverviewDocument::emptyTreeText},
        {"a list", "[]", BulkDataText::wrongKind},
        {"null", "null", BulkDataText::wrongKind},
        {"not JSON", "{\"divisions\": [", BulkDataText::jsonDamaged},
        {"nested beyond the limit", std::string(100, '[') + std::string(100, ']'), BulkDataText::jsonDamaged},
        {"a numeric name", R"({"divisions": [{"name": 5}]})", OverviewDocument::unreadableTreeText},
        {"a party without a name", R"({"divisions": [{"parties": [{}]}]})", OverviewDocument::unreadableTreeText},
        {"20,000 keys in one node", manyKeys, OverviewDocument::tooLargeText},
        {"more nodes than a tree has", manyNodes, OverviewDocument::tooLargeText},
        {"more text than a tree has", huge, OverviewDocument::tooLargeText},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Both ways out are checked: a text that is read must have had no refusal expected, and an
        // exception must carry the expected one. Without the first check a missing refusal would
        // go unnoticed.
        try {
            const OverviewDocument d = OverviewDocument::fromReply(c.text);
            EXPECT_FALSE(c.refusal) << "read, expected " << c.refusal.value_or("").toStdString();
            ASSERT_TRUE(d.stored);
            // A document read from a reply carries the value to be stored, and that value must
            // agree with the conversion of its own tree.
            EXPECT_EQ(d.stored->value, OverviewDocument::storedForm(d.tree));
            EXPECT_TRUE(OverviewDocument::isUsable(d.tree));
        } catch (const ApiError &e) {
            ASSERT_TRUE(c.refusal) << e.detail().toStdString();
            EXPECT_EQ(e.message(), *c.refusal);
            EXPECT_FALSE(e.detail().isEmpty());
        }
    }
}

TEST(OverviewDocument, StoredCopiesTakeTypedKeysAndRefuseKeysThatAreContainers)
{
    // As the box gives back a tree written elsewhere: maps with keys of any kind.
    const BoxValue party = BoxValue::anyMap({{BoxValue("name"), BoxValue("P.BNP")}, {BoxValue(7), BoxValue("x")}});
    // The null key here and the number 7 in the party are no fields of the tree. They must be
    // passed over without spoiling the named fields beside them.
    const BoxValue division = BoxValue::anyMap({{BoxValue("name"), BoxValue("Dhaka")},
                                                {BoxValue("parties"), BoxValue::list({party})},
                                                {BoxValue(), BoxValue(true)}});
    const BoxValue root = BoxValue::anyMap({{BoxValue("divisions"), BoxValue::list({division})}});
    const OverviewDocument read = OverviewDocument::fromStored(root);
    ASSERT_TRUE(read.tree.divisions());
    EXPECT_EQ(read.tree.divisions()->at(0).name(), "Dhaka");
    EXPECT_EQ(read.tree.divisions()->at(0).parties().at(0).name, "P.BNP");
    EXPECT_FALSE(read.stored); // nothing to store again

    // Nothing stored reads as the empty tree; that is not a failure offline.
    EXPECT_FALSE(OverviewDocument::fromStored(BoxValue::list({})).tree.divisions());

    // The key of the outer map is itself a map, and so is the key inside that one. Such a key has
    // no plain text form, so the reader refuses the copy with the error type it uses for replies.
    const BoxValue containerKey =
        BoxValue::anyMap({{BoxValue::anyMap({{BoxValue::anyMap({}), BoxValue(1)}}), BoxValue("x")}});
    EXPECT_THROW(OverviewDocument::fromStored(containerKey), ApiError);
    // The loop includes its upper bound and so makes one key more than the limit. The keys are
    // distinct numbers, so none of them merge when they become text.
    BoxValue::Map wide;
    for (int i = 0; i <= int(OverviewDocument::maxKeysPerObject); ++i)
        wide.push_back({BoxValue(qint64(i)), BoxValue()});
    EXPECT_THROW(OverviewDocument::fromStored(BoxValue::anyMap(std::move(wide))), ApiError);
}

namespace {

// Returns the first feature with the name. If there is none it records a failure and returns an
// empty feature, because a function with a result cannot use the fatal assertions.
GeoFeatureModel featureNamed(const QList<GeoFeatureModel> &list, const QString &name)
{
    for (const auto &f : list)
        if (f.name() == name)
            return f;
    ADD_FAILURE() << "no feature " << name.toStdString();
    return {};
}

} // namespace

// A download that fails while nothing is shown yet (a first visit, a start without the
// service) shows the stored tree as a start without a network would, and the run still
// ends as failed, so the screen says the map is not new. Nothing stored: nothing to show.
TEST_F(ProviderOverviewMapTest, AFailedFirstDownloadShowsTheStoredTree)
{
    startOnline();
    // Failure::None is not the same as no value: it leaves the service running and lets the
    // variant cause the refusal, while no value stops the service.
    const struct {
        const char *what;
        std::optional<TestService::Failure> failure; // none: the service is stopped
        const char *variant;
    } cases[] = {
        {"the service is not reached", std::nullopt, "sample"},
        {"the service is unavailable", TestService::Failure::Unavailable, "sample"},
        {"a server error", TestService::Failure::ServerError, "sample"},
        {"a tree the reader refuses", TestService::Failure::None, "rejected"},
        {"a reply without a division", TestService::Failure::EmptyObject, "sample"},
    };
    // The five cases run once with a stored tree and once without, so the same failure is seen
    // both with and without something to fall back on.
    for (const bool stored : {true, false}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (stored ? ", a tree stored" : ", nothing stored"));
            if (stored)
                HiveDatabase::set(ProviderOverviewMap::treeKey, smallTree());
            else
                HiveDatabase::box().remove(ProviderOverviewMap::treeKey);
            const QByteArray box = boxFile();
            overview_sample::setVariant(service(), c.variant);
            if (c.failure)
                service().setFailure("/api/map/voterMap", *c.failure);
            else
                service().stop();
            // A new provider in each round, because the stored tree is the fallback only while no
            // tree is held. A provider kept from the round before could already have one.
            ProviderOverviewMap first;
            first.setOnlineSource([] { return true; });
            bool called = false;
            ProviderOverviewMap::LoadOutcome outcome;
            first.loadInitialData(&screen, [&](const ProviderOverviewMap::LoadOutcome &o) {
                outcome = o;
                called = true;
            });
            ASSERT_TRUE(waitFor(called, 15000));
            if (c.failure)
                service().clearFailures();
            else
                restartService();
            feedback.alerts.clear();
            EXPECT_TRUE(outcome.error);
            EXPECT_TRUE(first.hasError());
            EXPECT_FALSE(first.isLoading());
            // The run fails in both rounds, and only the stored copy decides whether there is a
            // tree to show. Screens must therefore check the error and the tree separately.
            EXPECT_EQ(first.hasUsableTree(), stored);
            if (stored && first.hasUsableTree()) {
                EXPECT_EQ(first.tree()->divisions()->size(), 2);
                EXPECT_EQ(first.constituencyNodes().size(), 1);
                EXPECT_EQ(first.divisionFeatures().size(), 8);
            }
            // Showing the stored tree must not write it back: the box file stays the same byte for
            // byte.
            EXPECT_EQ(boxFile(), box);
        }
    }
    overview_sample::setVariant(service(), "sample");
}

// After a failed visit the screen loads again by itself when the service is seen
// answering, once, and only while the screen that asked is there.
TEST_F(ProviderOverviewMapTest, AFailedVisitLoadsAgainOnceTheServiceAnswers)
{
    HiveDatabase::set(ProviderOverviewMap::treeKey, smallTree());
    startOnline();
    // The watch is one shared instance, so what earlier tests left in it is cleared before this
    // test counts reloads.
    ServiceWatch::instance().resetForTests();
    service().stop();
    bool called = false;
    provider.initiate(&screen, [&](const ProviderOverviewMap::LoadOutcome &) { called = true; });
    ASSERT_TRUE(waitFor(called, 15000));
    ASSERT_TRUE(provider.hasError());
    ASSERT_TRUE(provider.hasUsableTree());
    ASSERT_EQ(provider.tree()->divisions()->size(), 2);
    // The kept tree's map is a map like any other: its first event lets the labels show.
    const int view = 0;
    // The address of the local variable serves as the view's identity. This test makes no link
    // from the map's events to the provider itself, unlike the label size test, which loads with
    // loadInitialData and has to connect them.
    provider.mapController().bindView(&view, MapViewLimits{});
    provider.mapController().viewLaidOut(&view, QSizeF(800, 600));
    EXPECT_TRUE(provider.mapReady());
    // A second failed visit adds no second reload.
    called = false;
    // This visit also fails, with the service still stopped. If each failed visit asked for its
    // own reload, the count of requests below would be 2.
    provider.initiate(&screen, [&](const ProviderOverviewMap::LoadOutcome &) { called = true; });
    ASSERT_TRUE(waitFor(called, 15000));
    restartService();
    feedback.alerts.clear();

    ASSERT_TRUE(askService()); // another screen's request finds the service back
    // Waiting for the end of loading alone would succeed at once, because the failed visit has
    // already ended. The error is still set then, so both conditions hold only after the reload
    // has succeeded.
    ASSERT_TRUE(waitUntil([&] { return !provider.isLoading() && !provider.hasError(); }, 15000));
    EXPECT_EQ(provider.tree()->divisions()->size(), 9);
    EXPECT_EQ(HiveDatabase::get(ProviderOverviewMap::treeKey), sampleStored());
    EXPECT_EQ(service().requestsTo("/api/map/voterMap").size(), 1u);

    // Back again with the map loaded: nothing more (a reload would be under way by now).
    serviceGoneAndBack(service());
    QCoreApplication::processEvents();
    EXPECT_FALSE(provider.isLoading());
    EXPECT_EQ(service().requestsTo("/api/map/voterMap").size(), 1u);

    // A failed visit whose screen has gone: nothing loads for it.
    {
        // The asking object lives only in this block. It must be destroyed before the service is
        // asked again below, or the reload would rightly take place.
        QObject gone;
        service().stop();
        called = false;
        provider.initiate(&gone, [&](const ProviderOverviewMap::LoadOutcome &) { called = true; });
        ASSERT_TRUE(waitFor(called, 15000));
        restartService();
        feedback.alerts.clear();
    }
    ASSERT_TRUE(askService());
    // Gives a wrongly started reload the chance to show itself before the checks that nothing is
    // loading and no map request was made.
    QCoreApplication::processEvents();
    EXPECT_FALSE(provider.isLoading());
    EXPECT_TRUE(service().requestsTo("/api/map/voterMap").empty());
}

// The service may be seen answering (at another screen's request) while the stored tree
// is read after the failed download: the reload is still due, and runs without a later
// return of the service, whether it was stopped or a gateway answered for it.
TEST_F(ProviderOverviewMapTest, AReturnOfTheServiceWhileTheStoredTreeIsReadStillReloads)
{
    startOnline();
    const struct {
        const char *what;
        bool stopped; // else a gateway answers 502 for it
    } cases[] = {{"the service stopped", true}, {"a gateway's 502", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ServiceWatch::instance().resetForTests();
        HiveDatabase::set(ProviderOverviewMap::treeKey, smallTree());
        if (c.stopped)
            service().stop();
        else
            service().setFailure("/", TestService::Failure::BadGateway);
        // A new provider without a tree, so the failed download leads to reading the stored one.
        // That reading is the moment the test needs.
        ProviderOverviewMap visit;
        visit.setOnlineSource([] { return true; });
        bool back = false;
        // The return of the service is staged from within a notification, at the step that takes
        // the stored tree. This places it between the failed download and the end of the run.
        QObject::connect(&visit, &ProviderBase::changed, [&] {
            // The stored tree has been read and is being taken.
            if (back || visit.message() != QStringLiteral("Building map tree..."))
                return;
            // Set before the service is asked, so that a further notification during that request
            // does not stage the return twice.
            back = true;
            if (c.stopped)
                restartService();
            else
                service().clearFailures();
            // Clears the log, which in the 502 case may hold the failed download. The count at the
            // end then covers the reload alone.
            service().clearRequests();
            EXPECT_TRUE(askService());
        });
        bool called = false;
        ProviderOverviewMap::LoadOutcome outcome;
        qsizetype shownDivisions = 0;
        visit.initiate(&screen, [&](const ProviderOverviewMap::LoadOutcome &o) {
            outcome = o;
            // Read within the callback, because the reload may soon replace the stored tree. Read
            // after the wait, the 2 divisions could already be the service's 9.
            shownDivisions = visit.hasUsableTree() ? visit.tree()->divisions()->size() : 0;
            called = true;
        });
        ASSERT_TRUE(waitFor(called, 15000));
        ASSERT_TRUE(back);
        EXPECT_TRUE(outcome.error);
        EXPECT_EQ(shownDivisions, 2) << "the stored tree";

        feedback.alerts.clear();
        ASSERT_TRUE(waitUntil([&] { return !visit.isLoading() && !visit.hasError(); }, 15000));
        EXPECT_EQ(visit.tree()->divisions()->size(), 9) << "the service's tree";
        EXPECT_EQ(service().requestsTo("/api/map/voterMap").size(), 1u);
    }
}

// The labels are laid out at the size the area camera's zoom calls for; the same view
// gets the same size however it was reached (down from the country, or back up the
// breadcrumb from an upazila), once its camera has settled.
TEST_F(ProviderOverviewMapTest, TheSameViewGetsTheSameLabelSizeHoweverItIsReached)
{
    HiveDatabase::set(ProviderOverviewMap::treeKey, smallTree());
    ASSERT_TRUE(load().ok());
    QObject::connect(&provider.mapController(), &MapController::mapEvent, &provider,
                     [this] { provider.handleMapEvent(); });
    const int view = 0;
    provider.mapController().bindView(&view, MapViewLimits{});
    // The view needs a size before the camera can fit anything. It stays the same for the whole
    // test, so differences in label size come from the level shown.
    provider.mapController().viewLaidOut(&view, QSizeF(1366, 700));
    ASSERT_TRUE(provider.mapReady());
    // What the area map's build does at each notification: its polygons (which fit the
    // camera to a new level after the frame) and its labels at the size of the moment.
    double built = 0;
    // The polygons are asked for first, as in the real build, because that call arranges the
    // camera's move to a new level. The last notification wins, so the variable holds the size of
    // the latest build.
    QObject::connect(&provider, &ProviderBase::changed, [&] {
        (void)provider.polygonsForCurrentLevel();
        built = provider.getLabelFontSize();
    });

    // The steps form one path, each starting from the level the step before it reached. Breadcrumb
    // 0 is the country and 1 the division, so from Kaliakair index 1 leads straight back to Dhaka,
    // past Gazipur.
    const struct {
        const char *step;
        std::function<void()> run;
    } steps[] = {
        {"Dhaka", [&] { provider.handleFeatureSelection(featureNamed(provider.divisionFeatures(), "Dhaka"), nullptr); }},
        {"Gazipur",
         [&] { provider.handleFeatureSelection(featureNamed(provider.districtFeatures(), "Gazipur"), nullptr); }},
        {"Kaliakair",
         [&] { provider.handleFeatureSelection(featureNamed(provider.upazilaFeatures(), "Kaliakair"), nullptr); }},
        {"back to Dhaka", [&] { provider.navigateToBreadcrumb(1); }},
        {"Gazipur again",
         [&] { provider.handleFeatureSelection(featureNamed(provider.districtFeatures(), "Gazipur"), nullptr); }},
        {"back to Dhaka by the button", [&] { provider.goBack(); }},
        {"back to the country", [&] { provider.navigateToBreadcrumb(0); }},
    };
    std::map<std::string, double> sizes;
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        s.run();
        // Runs the work put off until after the frame, including the camera's fit. The check that
        // follows then shows that the labels were built again at the settled zoom and not left at
        // the size from before the move.
        AfterFrame::flush();
        EXPECT_EQ(built, provider.getLabelFontSize());
        sizes[s.step] = built;
    }
    // The same view is compared after coming down from the country and after coming up from an
    // upazila. The names must match the steps exactly, since the map gives 0 for a name it does
    // not hold.
    EXPECT_EQ(sizes["back to Dhaka"], sizes["Dhaka"]);
    EXPECT_NE(sizes["Kaliakair"], sizes["Dhaka"]); // the two views differ in size at all
    EXPECT_EQ(sizes["back to the country"], 10);
}
