/*
 * Checks the sample election results twice: straight from the generator and through the running
 * service. The direct tests parse the map list and each seat's sheets with the app's own models,
 * then compare totals, party votes and the accepted seat ids. The route test fetches sealed
 * replies, opens them and compares the text with the generator's output. Both sides have to use
 * one seed, since the figures depend on it.
 */
#include "data/ashon.h"
#include "model/constituency_result_model.h"
#include "model/result_model.h"
#include "result_sample.h"
#include "seal.h"
#include "test_service.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <map>
#include <set>

using nlohmann::json;

namespace {

// Taken from the service's default options, with which the route test starts it. A seed of its own
// here would make the served lists differ from the directly generated ones.
constexpr unsigned kSeed = TestService::Options{}.seed;

// Fetches a path of the running service and opens the sealed reply.
std::string fetchSealed(TestService &service, const std::string &path, int *status)
{
    QNetworkAccessManager nam;
    QNetworkReply *reply = nam.get(QNetworkRequest(QUrl(QString::fromStdString(service.baseUrl() + path))));
    // Replies arrive only while the event loop runs, and wait() runs it. The spy is connected
    // before that, so the finished signal can't slip by.
    QSignalSpy done(reply, &QNetworkReply::finished);
    EXPECT_TRUE(done.wait(10000));
    *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    // A refused request gives an empty string and skips the opening steps. Callers that expect a
    // 404 therefore look at the status alone.
    if (*status != 200)
        return {};
    bool ok = false;
    // The seal is undone in reverse: first the encryption, then the archive, from which the first
    // JSON entry is the document. ok is overwritten by each step, so it is checked after each.
    const std::string zip = seal::decrypt(body.toStdString(), TestService::key(), &ok);
    EXPECT_TRUE(ok);
    const std::string text = seal::firstJsonEntry(zip, &ok);
    EXPECT_TRUE(ok);
    return text;
}

} // namespace

TEST(ResultSample, MapListsEverySeatWithVariedLeaders)
{
    const json list = json::parse(result_sample::mapJson(kSeed));
    ASSERT_EQ(list.size(), 300u);
    // Counts seats by leading party. Seats with nothing submitted stay out, because they have no
    // leader and would be counted under an empty name.
    std::map<std::string, int> leaders;
    int partlyCounted = 0, nothingYet = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const auto seat = ConstituencyResultModel::fromJson(list[i]);
        EXPECT_EQ(seat.constituencyId, QString::number(i + 1));
        // The service's seat names are the seat table's Bangla names (Feni-1 aside).
        if (i + 1 != 265) {
            EXPECT_EQ(seat.constituencyName.toStdString(), ashonList()[i]["constituencyNameBn"].get<std::string>());
        }
        // Seat 299 has no centre sheet at all, so nothing to sum.
        if (i + 1 == 299)
            EXPECT_EQ(seat.totalNum, 0);
        else
            EXPECT_GT(seat.totalNum, 150000);
        // The counts narrow step by step: submitted centres are among the enrolled ones, and those
        // among all centres of the seat.
        EXPECT_LE(seat.totalSubmitted, seat.totalEnrolled);
        EXPECT_LE(seat.totalEnrolled, seat.totalCenter);
        qint64 parties = 0, best = 0;
        std::string leader;
        for (std::size_t p = 0; p < kResultPartyCountTotal; ++p) {
            parties += seat.partyCount(p);
            // The strict comparison keeps the first party of the table when two are equal, so a
            // tie still counts for one leader only.
            if (seat.partyCount(p) > best) {
                best = seat.partyCount(p);
                leader = resultPartyCounts[p].initial;
            }
        }
        // Party votes may add up to less than the votes cast, but not to more.
        EXPECT_LE(parties, seat.castingNum);
        EXPECT_LE(seat.castingNum, seat.totalNum);
        // Seat 150's two leaders tie.
        if (i + 1 == 150) {
            // Counts the parties that reach the best figure. If the seat had no votes, best would
            // be 0 and every party would match, so a result of 2 also shows that votes were
            // counted.
            int atBest = 0;
            for (std::size_t p = 0; p < kResultPartyCountTotal; ++p)
                atBest += seat.partyCount(p) == best;
            EXPECT_EQ(atBest, 2);
        }
        if (seat.totalSubmitted == 0)
            ++nothingYet;
        else {
            ++leaders[leader];
            if (seat.totalSubmitted < seat.totalCenter)
                ++partlyCounted;
        }
    }
    EXPECT_GE(leaders.size(), 5u);
    // A party that leads nowhere is added here with 0 and fails the bound.
    EXPECT_GT(leaders["BNP"], 60);
    EXPECT_GT(leaders["TKV"], 40);
    EXPECT_GT(partlyCounted, 20);
    EXPECT_GE(nothingYet, 1);
    EXPECT_LE(nothingYet, 5);
    // Same seed, same bytes.
    EXPECT_EQ(&result_sample::mapJson(kSeed), &result_sample::mapJson(kSeed));
    // Both texts are references held at once, so asking for a second seed must not overwrite the
    // text of the first.
    EXPECT_NE(result_sample::mapJson(kSeed), result_sample::mapJson(kSeed + 1));
}

TEST(ResultSample, SeatSheetsAgreeWithTheMapSaveAFewDeliberateMismatches)
{
    // Figures of a row in one array: the five totals, then the 47 party counts.
    using Figures = std::array<qint64, 5 + kResultPartyCountTotal>;
    auto figures = [](const ResultModel &r) {
        // The three centre counts are optional in the model and are read here unchecked, so each
        // sample row has to carry them.
        Figures f{r.totalNum, r.castingNum, *r.totalCenter, *r.totalEnrolled, *r.totalSubmitted};
        for (std::size_t p = 0; p < kResultPartyCountTotal; ++p)
            f[5 + p] = r.partyCount(p);
        return f;
    };
    auto sum = [&](const json &rows) {
        // Starts at zero, so an empty list sums to zeros. Seat 299 relies on this: its missing
        // centre sheets still have to equal its all-zero row on the map.
        Figures total{};
        for (const auto &row : rows) {
            const Figures f = figures(ResultModel::fromJson(row)); // every row reads strictly
            for (size_t i = 0; i < f.size(); ++i)
                total[i] += f[i];
        }
        return total;
    };
    const json list = json::parse(result_sample::mapJson(kSeed));
    int mismatches = 0;
    for (int seat = 1; seat <= 300; ++seat) {
        const json sheets = result_sample::constituency(kSeed, seat);
        const json &d = sheets["districtResult"], &u = sheets["upazillaResult"], &c = sheets["centerResult"];
        ASSERT_EQ(d.size(), 1u);
        ASSERT_GE(u.size(), 1u);
        EXPECT_EQ(d[0]["fileName"], "জেলা");
        EXPECT_EQ(u[0]["fileName"], "উপজেলা");
        if (seat == 299) {
            EXPECT_TRUE(c.empty()) << "the seat without centre sheets";
        } else {
            ASSERT_GE(c.size(), 90u);
            EXPECT_EQ(c[0]["fileName"], "সেন্টার");
        }
        const auto seatOnMap = ConstituencyResultModel::fromJson(list[size_t(seat - 1)]);
        // The order must be that of the figures lambda, or unlike columns would be compared.
        Figures mapFigures{seatOnMap.totalNum, seatOnMap.castingNum, seatOnMap.totalCenter, seatOnMap.totalEnrolled,
                           seatOnMap.totalSubmitted};
        for (std::size_t p = 0; p < kResultPartyCountTotal; ++p)
            mapFigures[5 + p] = seatOnMap.partyCount(p);
        // The centre sheets are the seat's figures on the map.
        const Figures centres = sum(c);
        EXPECT_EQ(centres, mapFigures) << seat;
        // Each comparison adds 0 or 1, so a seat counts up to twice: once for its district sheet
        // and once for its upazila sheet.
        mismatches += (sum(d) != centres) + (sum(u) != centres);
    }
    EXPECT_GE(mismatches, 5);
    EXPECT_LE(mismatches, 30);
}

TEST(ResultSample, PathIds)
{
    struct Case {
        const char *id;
        std::optional<int> seat;
    };
    // An id has one to three digits and a value from 1 to 300. "054" and "54" are the same seat,
    // but "0054" is refused for its length although its value would fit. Blanks, signs and letters
    // are refused too.
    const Case cases[] = {{"054", 54}, {"54", 54}, {"1", 1}, {"300", 300}, {"0", {}},  {"301", {}},
                          {"0054", {}}, {"", {}},  {"5a", {}}, {" 54", {}}, {"-54", {}}};
    for (const auto &c : cases)
        EXPECT_EQ(result_sample::seatNumber(c.id), c.seat) << c.id;
    EXPECT_EQ(result_sample::constituency(kSeed, 7, 300)["centerResult"].size(), 300u);
}

TEST(ResultRoutes, ServeSealedListsAndRefuseUnknownSeats)
{
    TestService service;
    service.start();
    int status = 0;
    const std::string map = fetchSealed(service, "/api/result/map", &status);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(map, result_sample::mapJson(kSeed));

    const std::string padded = fetchSealed(service, "/api/result/constituency/054", &status);
    EXPECT_EQ(status, 200);
    const std::string plain = fetchSealed(service, "/api/result/constituency/54", &status);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(padded, plain);
    // Compared as parsed values, so the order of keys in the text doesn't count.
    EXPECT_EQ(json::parse(plain), json(result_sample::constituency(kSeed, 54)));

    // "%20054" reaches the route as a blank followed by 054, the same kind of id as " 54" above.
    for (const char *id : {"0", "301", "abc", "%20054"}) {
        fetchSealed(service, std::string("/api/result/constituency/") + id, &status);
        EXPECT_EQ(status, 404) << id;
    }
}
