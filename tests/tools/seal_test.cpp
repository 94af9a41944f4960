/*
 * Tests the sealing helpers in memory and then the local service over HTTP. A document is packed
 * into a zip archive and encrypted; opening goes the other way, and each step reports success
 * through a flag. The service tests cover plain replies, failures switched on by path, and the
 * gate that holds requests until a pass is given. Replies come in only while the event loop runs,
 * so these tests wait on signals or conditions.
 */
#include "seal.h"
#include "support/wait.h"
#include "test_service.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <zip.h>

TEST(Seal, RoundTripsThroughGcmAndZip)
{
    const std::string json = R"([{"id":1,"nameBn":"রহিম উদ্দিন"}])";
    const std::string sealed = seal::sealJson(json, TestService::key());
    ASSERT_GE(sealed.size(), 28u);
    bool ok = false;
    const std::string zip = seal::decrypt(sealed, TestService::key(), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(seal::firstJsonEntry(zip, &ok), json);
    EXPECT_TRUE(ok);
}

TEST(Seal, TamperedTagOrWrongKeyFails)
{
    std::string sealed = seal::sealJson("{}", TestService::key());
    // Starts as true, so a decrypt call that left the flag untouched would be noticed.
    bool ok = true;
    std::string otherKey(32, 'x');
    seal::decrypt(sealed, otherKey, &ok);
    EXPECT_FALSE(ok);
    // Flipping one bit is sure to change the byte, whatever its value, and the last byte belongs
    // to the tag.
    sealed.back() ^= 0x01;
    seal::decrypt(sealed, TestService::key(), &ok);
    EXPECT_FALSE(ok);
}

TEST(Seal, AnEmptyEntryIsAnEmptyDocument)
{
    // Once leaked its buffer (seen under the leak checker).
    bool ok = false;
    // The returned text is empty both here and when nothing could be read, so the flag alone tells
    // the two apart.
    EXPECT_EQ(seal::firstJsonEntry(seal::zipArchive({{"empty.json", ""}}), &ok), "");
    EXPECT_TRUE(ok);
}

TEST(Seal, ArchiveEntriesKeepTheirMethods)
{
    // The first entry has a matching name but is a folder, and the second is no JSON file. The
    // stored "A.JSON" is the first real match, which shows that case is ignored and that archive
    // order decides over "b.json".
    const std::string zip = seal::zipArchive({{"folder.json/", "", true},
                                              {"notes.txt", "x"},
                                              {"A.JSON", "[1]", false, ZIP_CM_STORE},
                                              {"b.json", "[2]", false, ZIP_CM_BZIP2}});
    bool ok = false;
    EXPECT_EQ(seal::firstJsonEntry(zip, &ok), "[1]");
    EXPECT_TRUE(ok);
}

TEST(TestServiceTest, ServesRootVersionFileAndFailures)
{
    TestService service;
    service.start();
    QNetworkAccessManager nam;
    // Sends one request and blocks until it is answered, so the calls below run strictly one after
    // another.
    auto get = [&](const std::string &path, int *status) {
        QNetworkReply *reply = nam.get(QNetworkRequest(QUrl(QString::fromStdString(service.baseUrl() + path))));
        QSignalSpy done(reply, &QNetworkReply::finished);
        EXPECT_TRUE(done.wait(5000));
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        return body;
    };
    int status = 0;
    get("/", &status);
    EXPECT_EQ(status, 200);
    const auto version = nlohmann::json::parse(get("/files/velmora/version.json", &status).toStdString());
    EXPECT_EQ(version["statusCode"], 200);
    EXPECT_EQ(version["latestAppVersion"], "1.0.0");

    service.setFailure("/", TestService::Failure::Unavailable);
    get("/", &status);
    EXPECT_EQ(status, 503);
    service.setFailure("/files", TestService::Failure::NotFound);
    get("/files/velmora/version.json", &status);
    // The failure for "/" is still switched on and covers this path too, yet the one for "/files"
    // decides: 404 and not 503.
    EXPECT_EQ(status, 404);
    service.clearFailures();
    get("/", &status);
    EXPECT_EQ(status, 200);
    // The three root requests were answered 200, 503 and 200. Failed ones are logged as well,
    // while the two for the version file don't count.
    EXPECT_EQ(service.requestsTo("/").size(), 3u);
}

// A held request goes on once for each pass, given before it arrives or while it waits; it
// follows the switch it met on arriving, to its last byte, even when the path is switched
// while it waits; and stopping the service lets a held one go instead of waiting for it.
TEST(TestServiceTest, HeldRequestsPassTheGateOncePerPass)
{
    TestService service;
    service.start();
    QNetworkAccessManager nam;
    const QUrl version(QString::fromStdString(service.baseUrl() + "/files/velmora/version.json"));
    // Looks at isFinished as well, because a reply that ended before the spy was made sends no
    // second signal and the wait would run out.
    auto answered = [](QNetworkReply *reply) {
        QSignalSpy done(reply, &QNetworkReply::finished);
        return reply->isFinished() || done.wait(10000);
    };
    // A body cut short fails to parse and gives a discarded value, which is no object, so this
    // holds only for a complete reply.
    auto wholeVersion = [](QNetworkReply *reply) {
        const auto body = nlohmann::json::parse(reply->readAll().toStdString(), nullptr, false);
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200 && body.is_object()
               && body.contains("latestAppVersion");
    };

    service.setFailure("/", TestService::Failure::HeldHeaders);
    service.passGate();
    QNetworkReply *passedFirst = nam.get(QNetworkRequest(version));
    ASSERT_TRUE(answered(passedFirst));
    EXPECT_TRUE(wholeVersion(passedFirst));

    QNetworkReply *switched = nam.get(QNetworkRequest(version));
    // Waits until the request stands at the gate. If the switch were changed earlier, the request
    // could arrive under the new one and the test would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return service.waitingAtGate() == 1; }, 10000));
    service.setFailure("/", TestService::Failure::HeldBody);
    // Gives a single pass. Had the waiting request taken over the new switch, it would be held a
    // second time for its body and the answer would not come.
    service.passGate();
    ASSERT_TRUE(answered(switched)) << "held again for its body";
    EXPECT_TRUE(wholeVersion(switched));

    (void)nam.get(QNetworkRequest(version));
    // The service is stopped only once a request is truly held, since otherwise the count of 0
    // afterwards would mean nothing.
    ASSERT_TRUE(waitUntil([&] { return service.waitingAtGate() == 1; }, 10000));
    service.stop();
    EXPECT_EQ(service.waitingAtGate(), 0);
}
