// What an accepted overview reply leaves in the box: the tree as read, nothing the reader
// ignores, and always something the next start without the service reads back as the
// same tree.
#include "../api/api_test_support.h"
#include "overview_sample.h"
#include "provider/overview_document.h"
#include "provider/provider_overview_map.h"
#include "service/hive_database.h"
#include "support/heap_peak.h"

#include <gtest/gtest.h>
#include <optional>

using nlohmann::json;

namespace {

// The heap a reply of one division takes to read, with ample room: what is built for the
// tree and its stored form, never for megabytes of anything.
constexpr std::size_t heapOfOneDivision = 1024 * 1024;

const std::string oneDivision = R"({"name": "A", "parties": [{"name": "P.BNP", "percentage": 4}]})";

// A reply of one division with `pad` under a key no reader takes.
std::string padded(const std::string &pad)
{
    return R"({"divisions": [)" + oneDivision + R"(], "padding": )" + pad + "}";
}

// `count` copies of `item` as a JSON list, the text no longer than `bytes`.
std::string listOf(const std::string &item, std::size_t bytes)
{
    std::string s = "[";
    s.reserve(bytes);
    while (s.size() + item.size() + 2 < bytes)
        s += (s.size() > 1 ? "," : "") + item;
    return s + "]";
}

// Maps nested `depth` deep: {"m": {"m": ... {}}}.
std::string nestedMaps(int depth)
{
    std::string s;
    for (int i = 0; i < depth; ++i)
        s += R"({"m": )";
    s += "{}";
    return s + std::string(std::size_t(depth), '}');
}

// A chain of nodes `depth` deep below the root, each a district list of one node, the
// deepest with no child list; parties on every node that the depth limit leaves room for.
std::string deepestChain(int depth)
{
    std::string s = R"({"divisions": [)";
    for (int i = 1; i < depth; ++i)
        s += R"({"name": "n)" + std::to_string(i) + R"(", "parties": [{"name": "P.X", "percentage": 1.5}], "districts": [)";
    s += R"({"name": "last"})";
    for (int i = 1; i < depth; ++i)
        s += "]}";
    return s + "]}";
}

class OverviewDocumentTest : public ApiTest
{
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        HiveDatabase::initialize();
    }
    void TearDown() override
    {
        HiveDatabase::closeForTests();
        ApiTest::TearDown();
    }

    // Keeps the reply's stored form as a good download does, then reads it back as the
    // next start without the service does: from the box file, opened again.
    OverviewDocument storeAndReadBack(const OverviewDocument &online)
    {
        EXPECT_TRUE(online.stored);
        HiveDatabase::set(*online.stored);
        HiveDatabase::closeForTests();
        HiveDatabase::initialize();
        return OverviewDocument::fromStored(HiveDatabase::getValue(ProviderOverviewMap::treeKey));
    }
};

} // namespace

// Replies within every bound whose bulk is padding under a key no reader takes: each is
// accepted, and what is kept is the one division, not megabytes of zeros, lists or text;
// nor is the padding built while the reply is read. The heap of the reading stays that of
// one division plus the parser's own buffers: it keeps the brackets and commas since its
// last number or text (up to twice their length as the buffer grows) and a text token
// twice over; built, the zeros alone would take 16 bytes each, a list 48.
TEST_F(OverviewDocumentTest, PaddingIsNeitherKeptNorBuilt)
{
    const std::size_t room = OverviewDocument::maxTextBytes - 200;
    const struct {
        const char *what;
        std::string pad;
        std::size_t mostHeap;
    } cases[] = {
        {"zeros", listOf("0", room), heapOfOneDivision},
        {"empty lists", listOf("[]", room), heapOfOneDivision + 2 * room},
        {"texts", listOf(R"("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx")", room), heapOfOneDivision},
        {"one long text", "\"" + std::string(room, 'x') + "\"", heapOfOneDivision + 4 * room},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string reply = padded(c.pad);
        ASSERT_LE(reply.size(), OverviewDocument::maxTextBytes);
        std::optional<HeapPeak> heap(std::in_place);
        const OverviewDocument online = OverviewDocument::fromReply(reply, ProviderOverviewMap::treeKey);
        EXPECT_LE(heap->bytes(), c.mostHeap);
        heap.reset();
        ASSERT_TRUE(online.stored);
        EXPECT_EQ(online.stored->value, json::parse(R"({"divisions": [)" + oneDivision + "]}"));
        EXPECT_LT(online.stored->frame.size(), 200);
        const OverviewDocument offline = storeAndReadBack(online);
        EXPECT_EQ(OverviewDocument::storedForm(offline.tree), online.stored->value);
    }
}

// A list or map, or a value that is not a map among nodes or parties, where the tree
// takes none is refused as it is read: megabytes of them under a key the reader takes
// cost no more than under one it ignores, and the reply is refused as before.
TEST_F(OverviewDocumentTest, PaddingUnderAKeyTheTreeTakesIsRefusedUnbuilt)
{
    const std::size_t room = OverviewDocument::maxTextBytes - 200;
    const std::string lists = listOf("[]", room);
    const struct {
        const char *what;
        std::string reply;
        QString refusal;
    } cases[] = {
        {"lists as parties", R"({"divisions": [{"name": "A", "parties": )" + lists + "}]}",
         OverviewDocument::unreadableTreeText},
        {"zeros as parties", R"({"divisions": [{"name": "A", "parties": )" + listOf("0", room) + "}]}",
         OverviewDocument::unreadableTreeText},
        {"nulls as nodes", R"({"divisions": [{"name": "A"}], "districts": )" + listOf("null", room) + "}",
         OverviewDocument::unreadableTreeText},
        {"lists as nodes", R"({"divisions": )" + lists + "}", OverviewDocument::unreadableTreeText},
        {"lists as a share", R"({"divisions": [{"parties": [{"name": "P", "percentage": )" + lists + "}]}]}",
         OverviewDocument::unreadableTreeText},
        {"lists as a name", R"({"divisions": [{"name": )" + lists + "}]}", OverviewDocument::unreadableTreeText},
        {"lists as an id", R"({"id": )" + lists + R"(, "divisions": [{"name": "A"}]})", OverviewDocument::unreadableTreeText},
        {"a map as a node list", R"({"divisions": [{"name": "A", "unions": {"name": )" + lists + "}}]}",
         OverviewDocument::unreadableTreeText},
        {"lists as the reply", lists, BulkDataText::wrongKind},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LE(c.reply.size(), OverviewDocument::maxTextBytes);
        HeapPeak heap;
        try {
            (void)OverviewDocument::fromReply(c.reply, ProviderOverviewMap::treeKey);
            ADD_FAILURE() << "accepted";
        } catch (const ApiError &e) {
            EXPECT_EQ(e.message(), c.refusal) << e.detail().toStdString();
        }
        EXPECT_LE(heap.bytes(), heapOfOneDivision);
    }
}

// Every reply accepted online is read back offline as the same tree: one rule for both.
// Before, maps nested deep under an ignored key and ids beyond 2^53 (kept by the box as
// reals) were stored as sent and refused at the next start without the service.
TEST_F(OverviewDocumentTest, EveryAcceptedReplyReadsBackOfflineAsTheSameTree)
{
    const struct {
        const char *what;
        std::string reply;
    } cases[] = {
        {"the service's sample", json(overview_sample::tree(TestService::Options{}.seed)).dump()},
        {"maps 32 deep under an ignored key", padded(nestedMaps(32))},
        {"maps 60 deep under an ignored key", padded(nestedMaps(60))},
        {"a node id of 2^63 - 1", R"({"id": 9223372036854775807, "divisions": [{"id": 1, "name": "A"}]})"},
        {"a node id of 2^64 - 1", R"({"divisions": [{"id": 18446744073709551615, "name": "A"}]})"},
        {"a node id of -2^63", R"({"divisions": [{"id": -9223372036854775808, "name": "A"}]})"},
        {"a share beyond 2^53", R"({"divisions": [{"parties": [{"name": "P", "percentage": 18446744073709551615}]}]})"},
        {"shares at the ends of a double",
         R"({"divisions": [{"parties": [{"name": "P", "percentage": 1.7976931348623157e308},
                                         {"name": "Q", "percentage": -4.9e-324}, {"name": "R"}]}]})"},
        {"the deepest chain of nodes", deepestChain(MapTreeModel::maxDepth - 1)},
        {"empty and absent lists", R"({"divisions": [{"name": "", "districts": [], "unions": null, "parties": []}]})"},
        {"names of any script", R"({"divisions": [{"name": "ঢাকা \u0000 \ud83d\ude00 \"q\""}]})"},
        {"repeated keys", R"({"divisions": [{"name": "A"}], "divisions": [{"name": "B"}]})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        OverviewDocument online;
        try {
            online = OverviewDocument::fromReply(c.reply, ProviderOverviewMap::treeKey);
        } catch (const ApiError &e) {
            FAIL() << "refused online: " << e.detail().toStdString();
        }
        try {
            const OverviewDocument offline = storeAndReadBack(online);
            EXPECT_EQ(OverviewDocument::storedForm(offline.tree), OverviewDocument::storedForm(online.tree));
            EXPECT_EQ(offline.seats.size(), online.seats.size());
        } catch (const ApiError &e) {
            ADD_FAILURE() << "refused offline: " << e.detail().toStdString();
        }
    }
}

// A tree that needs more than the bound to be stored is refused whole, as a reply beyond
// the other bounds is: it never replaces the copy that the next start reads.
TEST_F(OverviewDocumentTest, ATreeTooLargeToKeepIsRefused)
{
    // 200,000 divisions, each a name of 60 characters: within the reply's bounds.
    std::string reply = R"({"divisions": [)";
    for (int i = 0; i < 200'000; ++i)
        reply += (i ? "," : "") + std::string(R"({"name": ")") + std::string(60, 'a') + R"("})";
    reply += "]}";
    ASSERT_LE(reply.size(), OverviewDocument::maxTextBytes);
    try {
        (void)OverviewDocument::fromReply(reply, ProviderOverviewMap::treeKey);
        FAIL() << "accepted";
    } catch (const ApiError &e) {
        EXPECT_EQ(e.message(), OverviewDocument::tooLargeText);
    }
}
