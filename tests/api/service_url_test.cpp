/*
 * Checks how a path from a record is joined to the configured service base, with no request sent.
 * The base is read from the global settings, so each test installs it before calling
 * serviceResourceUrl. Whatever the path looks like, the result either lies under the base or is
 * empty.
 */
#include "api/service_url.h"

#include "config/settings.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

// Replaces the whole global settings object, changing only the base, so it must run before the
// address is built.
void useBase(const QString &base)
{
    Settings s = TestEnv::offlineSettings();
    s.serviceBaseUrl = base;
    Settings::setInstance(s);
}

} // namespace

TEST(ServiceUrl, RecordPathsStayUnderTheServiceBase)
{
    TestEnv env;
    useBase(QStringLiteral("http://127.0.0.1:8123"));
    // The path is always placed after a slash, and leading slashes are reduced to that one.
    // Without it, a path starting with @ would turn the base's host and port into user info and
    // the rest into the host.
    struct Case {
        const char *name;
        QString path;
        const char *expected; // nullptr: none
    } cases[] = {
        {"plain path", QStringLiteral("/files/voters/photo/501100001.png"),
         "http://127.0.0.1:8123/files/voters/photo/501100001.png"},
        {"path without a leading slash", QStringLiteral("files/a.png"), "http://127.0.0.1:8123/files/a.png"},
        {"query kept", QStringLiteral("/files/a.png?v=2"), "http://127.0.0.1:8123/files/a.png?v=2"},
        {"fragment dropped", QStringLiteral("/files/a.png#x"), "http://127.0.0.1:8123/files/a.png"},
        {"user info after the base cannot change the host", QStringLiteral("@evil.example/a.png"),
         "http://127.0.0.1:8123/@evil.example/a.png"},
        {"scheme-relative address is a path", QStringLiteral("//evil.example/a.png"),
         "http://127.0.0.1:8123/evil.example/a.png"},
        {"full address is a path", QStringLiteral("http://evil.example/a.png"),
         "http://127.0.0.1:8123/http://evil.example/a.png"},
        {"port after the base is a path", QStringLiteral(":9999/a.png"), "http://127.0.0.1:8123/:9999/a.png"},
        {"dot segments are resolved", QStringLiteral("/files/../a.png"), "http://127.0.0.1:8123/a.png"},
        {"empty", QString(), nullptr},
        {"blank", QStringLiteral("  "), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QUrl> url = serviceResourceUrl(c.path);
        if (!c.expected) {
            EXPECT_FALSE(url.has_value());
            // Rows that expect no address end here, because the checks below read the value.
            continue;
        }
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->toString(QUrl::FullyEncoded).toStdString(), c.expected);
        EXPECT_EQ(url->host(), QStringLiteral("127.0.0.1"));
    }
}

TEST(ServiceUrl, ABaseWithAPathIsNeverLeft)
{
    TestEnv env;
    useBase(QStringLiteral("https://svc.example/velmora"));
    EXPECT_EQ(serviceResourceUrl(QStringLiteral("/files/a.png"))->toString(),
              QStringLiteral("https://svc.example/velmora/files/a.png"));
    // Resolving the dots would give /admin/a.png, which is outside /velmora, so there is no
    // result. With a base that has no path, dot segments can be resolved without leaving it.
    EXPECT_FALSE(serviceResourceUrl(QStringLiteral("/../admin/a.png")).has_value());
}
