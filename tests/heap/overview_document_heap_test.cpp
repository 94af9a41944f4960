// What reading an overview reply builds on the heap: padding, under a key the reader
// ignores or under one it takes, is never built, however much of it a reply carries.
#include "heap/heap_peak.h"
#include "provider/overview_document_fixture.h"

#include <gtest/gtest.h>
#include <optional>

using nlohmann::json;

namespace {

// The heap a reply of one division takes to read, with ample room: what is built for the
// tree and its stored form, never for megabytes of anything.
constexpr std::size_t heapOfOneDivision = 1024 * 1024;

// `count` copies of `item` as a JSON list, the text no longer than `bytes`.
std::string listOf(const std::string &item, std::size_t bytes)
{
    std::string s = "[";
    s.reserve(bytes);
    while (s.size() + item.size() + 2 < bytes)
        s += (s.size() > 1 ? "," : "") + item;
    return s + "]";
}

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
