/*
 * Checks which settings documents Settings::fromJson and Settings::fromFile accept, what they make
 * of the values, and what they say on refusal. Test documents are built from the JSON a
 * TestService hands out, with one value changed, then dumped back to bytes for the parser. A
 * refused value has to be named in the error text, so a right verdict with a vague message still
 * fails.
 */
#include "platform/json_depth.h"
#include "support/test_env.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {
nlohmann::json validSettings()
{
    // start() is not called: only the settings text is needed, and the parsed copy outlives the
    // service.
    TestService service;
    return nlohmann::json::parse(service.settingsJson());
}

QString errorFor(const nlohmann::json &doc)
{
    QString error;
    // EXPECT, since a fatal ASSERT works only in a function returning void. If the document is
    // wrongly accepted, the caller still gets the text and its own check on the named key runs
    // too.
    EXPECT_FALSE(Settings::fromJson(QByteArray::fromStdString(doc.dump()), &error).has_value()) << doc.dump();
    return error;
}
} // namespace

TEST(Settings, LocalServiceSettingsAreValid)
{
    QString error;
    const auto s = Settings::fromJson(QByteArray::fromStdString(validSettings().dump()), &error);
    ASSERT_TRUE(s.has_value()) << error.toStdString();
    EXPECT_EQ(s->whatsAppHost, "wa.me");
    EXPECT_EQ(s->identity.projectId, "velmora-local");
    EXPECT_TRUE(s->candidateFolderUrl().endsWith("/repo/main/static_data/velmora/candidates/"));
    EXPECT_TRUE(s->legacyFontDir.isEmpty());
}

TEST(Settings, MissingOrMalformedValuesAreNamed)
{
    struct Case {
        const char *key;
        nlohmann::json value; // null: remove the key
        const char *named;
    };
    const Case cases[] = {
        {"serviceBaseUrl", nullptr, "serviceBaseUrl"},
        {"serviceBaseUrl", "", "serviceBaseUrl"},
        {"serviceBaseUrl", "ftp://example.org", "serviceBaseUrl"},
        {"serviceBaseUrl", 12, "serviceBaseUrl"},
        {"tileServerUrl", "not a url", "tileServerUrl"},
        {"whatsAppHost", "https://wa.me/", "whatsAppHost"},
        {"bulkDataKey", "c2hvcnQ=", "bulkDataKey"},
        {"bulkDataKey", "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!", "bulkDataKey"},
        {"identity", nullptr, "identity"},
    };
    for (const auto &c : cases) {
        // A fresh document for each case, so that one bad value cannot hide behind the one before
        // it.
        auto doc = validSettings();
        // Assigning the null would leave the key present with a null value, which is a different
        // input from a missing key.
        if (c.value.is_null())
            doc.erase(c.key);
        else
            doc[c.key] = c.value;
        EXPECT_TRUE(errorFor(doc).contains(QLatin1String(c.named))) << c.key;
    }
    auto doc = validSettings();
    doc["identity"].erase("projectId");
    // A key inside a nested object is reported by its dotted path, not by its last part alone.
    EXPECT_TRUE(errorFor(doc).contains("identity.projectId"));
    QString error;
    // Valid JSON whose root is an array is refused as well. The text checked at the end is the one
    // fromFile leaves, as both calls share `error`.
    EXPECT_FALSE(Settings::fromJson("[1,2]", &error).has_value());
    EXPECT_FALSE(Settings::fromFile("/nonexistent/velmora.json", &error).has_value());
    EXPECT_TRUE(error.contains("/nonexistent/velmora.json"));
}

TEST(Settings, TrailingSlashOfAddressesIsDropped)
{
    auto doc = validSettings();
    doc["serviceBaseUrl"] = "https://api.example.org/";
    QString error;
    const auto s = Settings::fromJson(QByteArray::fromStdString(doc.dump()), &error);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->serviceBaseUrl, "https://api.example.org");
}

TEST(Settings, TileCreditIsOptionalAndAnEmptyOneMeansNone)
{
    struct Case {
        nlohmann::json value; // null: key absent
        const char *credit;
    };
    const Case cases[] = {
        {nullptr, ""},
        {"", ""},
        {"  ", ""},
        {"© OpenStreetMap contributors", "© OpenStreetMap contributors"},
    };
    for (const Case &c : cases) {
        auto doc = validSettings();
        // Leaving the key out and giving blanks must both end as an empty credit.
        if (!c.value.is_null())
            doc["tileCredit"] = c.value;
        QString error;
        const auto s = Settings::fromJson(QByteArray::fromStdString(doc.dump()), &error);
        ASSERT_TRUE(s) << error.toStdString();
        EXPECT_EQ(s->tileCredit, QString::fromUtf8(c.credit));
    }
    auto doc = validSettings();
    // Optional does not mean untyped: a number is refused, not turned into text.
    doc["tileCredit"] = 5;
    EXPECT_TRUE(errorFor(doc).contains("tileCredit"));
}

TEST(Settings, AFileNestedBeyondTheLimitIsRefusedUnread)
{
    // The settings object is one level; an extra value nested `lists` deep adds as many.
    const auto withExtra = [](int lists) {
        // The nesting is spliced in as text, so no deeply nested JSON value has to be built first.
        // For lists = 2 the document ends in ,"extra":[[]]} and is three levels deep: the object
        // and two arrays.
        std::string doc = validSettings().dump();
        doc.pop_back(); // the closing brace
        doc += ",\"extra\":" + std::string(std::size_t(lists), '[') + std::string(std::size_t(lists), ']') + "}";
        return QByteArray::fromStdString(doc);
    };
    QString error;
    // One list fewer than the limit plus the object itself lands exactly on the limit and passes;
    // the next call goes one level over and fails.
    EXPECT_TRUE(Settings::fromJson(withExtra(jsonDepthLimit - 1), &error).has_value()) << error.toStdString();
    EXPECT_FALSE(Settings::fromJson(withExtra(jsonDepthLimit), &error).has_value());
    EXPECT_TRUE(error.contains("deeper")) << error.toStdString();
    EXPECT_FALSE(Settings::fromJson(withExtra(100000), &error).has_value());
}
