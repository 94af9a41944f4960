/*
 * Checks the bare GET, which hands over status and raw body without judging either. Unlike Http,
 * it treats an error status as a reply, shows nothing to the user and sends no token, even to the
 * service itself. A result holds either a reply or an error text, and both come through the
 * callback after the call has returned.
 */
#include "api/plain_get.h"

#include "api_test_support.h"

#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace {

class PlainGetTest : public ApiTest
{
protected:
    // Turns the callback into a return value. The flag is checked once before any events are
    // processed, which catches a callback run inside the call, and then waited for.
    PlainResult get(const QString &address)
    {
        PlainResult out;
        bool called = false;
        PlainGet::get(address, nullptr, [&](PlainResult r) {
            out = std::move(r);
            called = true;
        });
        EXPECT_FALSE(called) << "the answer must come after the call has returned";
        EXPECT_TRUE(waitFor(called));
        return out;
    }
};

} // namespace

TEST_F(PlainGetTest, AnyStatusIsAReplyWithItsBody)
{
    const QString base = QString::fromStdString(service().baseUrl());
    struct Case {
        int status;
        const char *body;
    } cases[] = {{200, "a,b"}, {201, "x"}, {404, "{\"message\":\"Not Found\"}"}, {500, ""}};
    // A refusal and an empty body must both fill the reply: the last row expects status 500 with
    // no bytes, not an error.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        const PlainResult r = get(base + QStringLiteral("/api/test/reply?status=%1&type=text%2Fplain&body=%2")
                                             .arg(c.status)
                                             .arg(QString::fromLatin1(QByteArray(c.body).toPercentEncoding())));
        ASSERT_TRUE(r.reply.has_value()) << r.error.toStdString();
        EXPECT_EQ(r.reply->status, c.status);
        EXPECT_EQ(r.reply->body, QByteArray(c.body));
    }
    // Nothing is cleared between the rows, so this covers all four replies at once.
    EXPECT_TRUE(feedback.alerts.empty());
    EXPECT_TRUE(feedback.snackBars.empty());
}

TEST_F(PlainGetTest, NoHeaderOfItsOwnAndNeverTheToken)
{
    LocalSave::set(QStringLiteral("accessToken"), QStringLiteral("tok-plain-9"));
    // On the service's own host, where Http would send the token.
    const PlainResult r = get(QString::fromStdString(service().baseUrl()) + QStringLiteral("/api/test/reply?body=ok"));
    ASSERT_TRUE(r.reply.has_value());
    const auto requests = service().requestsTo("/api/test/reply");
    ASSERT_EQ(requests.size(), 1u);
    // Counting entries proves that the headers are absent, not merely empty.
    EXPECT_EQ(requests[0].headers.count("Authorization"), 0u);
    EXPECT_EQ(requests[0].headers.count("Content-Type"), 0u);
}

TEST_F(PlainGetTest, AddressesThatAreNoHttpAddressFail)
{
    // The first two have no scheme, the next two a scheme other than http, and the last an http
    // scheme without a host. No service is started, as none of them should get as far as a
    // connection.
    for (const char *address : {"", "not an address", "ftp://127.0.0.1/sheet.csv", "file:///etc/passwd", "http:///x"}) {
        SCOPED_TRACE(address);
        const PlainResult r = get(QString::fromLatin1(address));
        EXPECT_FALSE(r.reply.has_value());
        EXPECT_THAT(r.error.toStdString(), HasSubstr("Invalid address"));
    }
}
