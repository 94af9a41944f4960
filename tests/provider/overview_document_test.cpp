// What an accepted overview reply leaves in the box: the tree as read, nothing the reader
// ignores, and always something the next start without the service reads back as the
// same tree. (What reading a reply builds on the heap is measured in heap/.)
#include "overview_sample.h"
#include "provider/overview_document_fixture.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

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

} // namespace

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
