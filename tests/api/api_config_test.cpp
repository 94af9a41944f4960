/*
 * Checks three parts of ApiConfig: the headers built from the saved token and the options, the
 * test for whether a URL belongs to the configured service, and the request time limit. The first
 * two run tables of cases, with a trace naming the failing row. These tests use no fixture, so
 * each one sets up the shared state it depends on itself, and the header and time-limit tests also
 * reset theirs at the end.
 */
#include "api_test_support.h"

TEST(ApiConfigTest, HeadersInOrderWithTheTokenReadOnlyWhenWanted)
{
    // Without a saved token the Authorization header is still expected, as "Bearer " with nothing
    // after the space. The rows that ignore the token do save one, so its absence from the result
    // must come from the option.
    struct Case {
        const char *name;
        std::optional<QString> token;
        HeaderOptions options;
        HeaderMap expected;
    } cases[] = {
        {"both, no token", std::nullopt, {},
         {{"Content-Type", "application/json"}, {"Authorization", "Bearer "}}},
        {"both, token", QStringLiteral("tok-1"), {},
         {{"Content-Type", "application/json"}, {"Authorization", "Bearer tok-1"}}},
        {"without token", QStringLiteral("tok-1"), {.ignoreAccessToken = true}, {{"Content-Type", "application/json"}}},
        {"without content type", QStringLiteral("tok-1"), {.ignoreApplicationJson = true},
         {{"Authorization", "Bearer tok-1"}}},
        {"neither", QStringLiteral("tok-1"), {.ignoreAccessToken = true, .ignoreApplicationJson = true}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the token saved by the preceding row; a row whose token is nullopt would
        // otherwise see it.
        LocalSave::resetForTests();
        if (c.token)
            LocalSave::set(QStringLiteral("accessToken"), *c.token);
        EXPECT_EQ(ApiConfig::header(c.options), c.expected);
    }
    LocalSave::resetForTests();
}

TEST(ApiConfigTest, ServiceAddressesAreThoseOfTheBaseOrigin)
{
    Settings s = TestEnv::offlineSettings();
    // Scheme, host and port must all match, with host case ignored and an explicit 443 equal to
    // the https default. User info is refused even before the right host. A base path matches
    // whole segments only: "/service" covers "/service/api/voter/1" but not "/service-other/api".
    const struct {
        const char *base;
        const char *url;
        bool service;
    } cases[] = {
        {"https://api.velmora.example", "https://api.velmora.example/api/auth/user", true},
        {"https://api.velmora.example", "https://API.velmora.example:443/files/version.json", true},
        {"https://api.velmora.example", "http://api.velmora.example/api/auth/user", false},
        {"https://api.velmora.example", "https://api.velmora.example:8443/api", false},
        {"https://api.velmora.example", "https://files.velmora.example/version.json", false},
        {"https://api.velmora.example", "https://api.velmora.example.evil.example/api", false},
        {"https://api.velmora.example", "https://api.velmora.example@evil.example/api", false},
        {"https://api.velmora.example", "https://user@api.velmora.example/api", false},
        {"https://velmora.example/service", "https://velmora.example/service/api/voter/1", true},
        {"https://velmora.example/service", "https://velmora.example/service-other/api", false},
        {"https://velmora.example/service", "https://velmora.example/files/version.json", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.base) + " / " + c.url);
        s.serviceBaseUrl = QString::fromLatin1(c.base);
        // The base address isn't an argument of isServiceAddress, so it has to be in force before
        // the check below.
        Settings::setInstance(s);
        // StrictMode keeps QUrl from repairing a malformed address, so the check sees the URL as
        // written in the table.
        EXPECT_EQ(ApiConfig::isServiceAddress(QUrl(QString::fromLatin1(c.url), QUrl::StrictMode)), c.service);
    }
}

TEST(ApiConfigTest, RequestLimitIsSixtySecondsUnlessATestShortensIt)
{
    EXPECT_EQ(ApiConfig::requestTimeout(), std::chrono::milliseconds(60000));
    // The override lasts until it is reset, so leaving it at 120 ms could make later tests in the
    // same process time out early.
    ApiConfig::setRequestTimeout(std::chrono::milliseconds(120));
    EXPECT_EQ(ApiConfig::requestTimeout(), std::chrono::milliseconds(120));
    ApiConfig::resetRequestTimeout();
    EXPECT_EQ(ApiConfig::requestTimeout(), std::chrono::milliseconds(60000));
}
