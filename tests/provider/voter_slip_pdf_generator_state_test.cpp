/*
 * Drives the voter slip PDF state end to end: a download is cut into files, files are turned into
 * PDFs, and marks, file names, written files and service requests are checked. Tests build a state
 * with open(), run load() until loading ends, and then make files through make(), downloadAll() or
 * generatePdf(). The file sizes follow from slips per page times pages per file, so the voter
 * counts passed to open() are picked to land just past such a product. Failures are injected into
 * the local service, whose request log also shows which pictures were asked for and how often.
 */
#include "provider/voter_slip_pdf_generator_state.h"

#include "api/encrypted_data.h"
#include "merundal/bangla_font_manager.h"
#include "platform/paths.h"
#include "service/feedback.h"
#include "support/manual_delay.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using json = nlohmann::json;
using S = VoterSlipPdfGeneratorState;

// Pages of a PDF written by Qt (each page object carries "/Type /Page").
int pageCount(const QByteArray &pdf)
{
    // The trailing [^s] keeps the page tree node, "/Type /Pages", out of the count; without it a
    // one-page file would count as two or more.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    // Latin-1 maps every byte to one character, so compressed streams in the file pass through the
    // conversion without decoding errors.
    return int(QString::fromLatin1(pdf).count(page));
}

// The downloader built in open() captures this fixture, so a state must not outlive it; tests hold
// the state in a local variable, which is destroyed first.
class SlipState : public ::testing::Test
{
protected:
    // The service has to be running before a state downloads from it. The font manager is a single
    // shared instance, so it is reset here to keep one test's font state out of the next.
    SlipState()
    {
        env.startService();
        BanglaFontManager::instance().resetForTests();
    }

    // A state for centre 5012 whose download answers the first `count` voters of that
    // centre's roll from the local service (all of them when none).
    std::unique_ptr<S> open(std::optional<size_t> count, std::function<void(json &)> edit = {})
    {
        auto state = std::make_unique<S>(5012);
        state->setUserIdSource([] { return json(7); });
        // Stands in for the real download but still goes through getAndDecryptApiData, so
        // decryption and parsing are exercised too. The body is recorded before the request goes
        // out, so failed downloads are counted as well.
        state->setDownloader([this, count, edit](QObject *context, QObject *receiver, const json &body,
                                           ApiDataCallback done, ProgressCallback progress) {
            bodies.push_back(body);
            getAndDecryptApiData(
                context, S::path, receiver,
                [count, edit, done](ApiResult<json> r) {
                    // Cuts the roll down only when it is longer than asked, so a count is an upper
                    // limit. A count of 0 empties the list, unlike no count, which leaves it
                    // whole.
                    if (r.ok() && count && r.value.size() > *count)
                        r.value.erase(r.value.begin() + std::ptrdiff_t(*count), r.value.end());
                    // Runs after the cut, so indexes used in an edit refer to the shortened list,
                    // and the state sees only the edited records.
                    if (r.ok() && edit)
                        edit(r.value);
                    done(std::move(r));
                },
                {.body = body, .onProgress = progress, .postRequest = true});
        });
        return state;
    }

    // True means loading ended within 15 seconds. A failed download leaves isLoading() set, so it
    // shows up here as a timeout.
    bool load(S &state)
    {
        state.loadData();
        return waitUntil([&] { return !state.isLoading(); }, 15000);
    }

    // Makes file i and waits for its end.
    bool make(S &state, int i, bool saveDirectly = false)
    {
        // Stays empty until the end callback runs, which tells "not finished" apart from "finished
        // with false". A timeout also returns false, but the expectation below has already failed
        // the test by then.
        std::optional<bool> result;
        state.onTapGenerate(i, saveDirectly, [&](bool ok) { result = ok; });
        // The generating mark must be set before onTapGenerate returns, since no events have been
        // processed yet.
        EXPECT_TRUE(state.isGenerating(i));
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, 20000));
        return result.value_or(false);
    }

    QString downloads(const QString &name) const { return Paths::downloads() + QLatin1Char('/') + name; }

    TestEnv env;
    RecordingFeedback feedback;
    // One entry per download started, which lets a test prove that a later step did not download
    // again.
    std::vector<json> bodies;
};

TEST_F(SlipState, DefaultsCut181VotersIntoTwoFiles)
{
    auto state = open(181);
    EXPECT_EQ(state->statusText(), S::loadingText);
    ASSERT_TRUE(load(*state));
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0], (json{{"userId", 7}, {"centerId", 5012}}));

    EXPECT_EQ(state->statusText(), QStringLiteral("টোটাল ১৮১ ডাটা পাওয়া গিয়েছে"));
    EXPECT_EQ(state->perRow(), 3);
    EXPECT_EQ(state->slipsPerPage(), 18);
    // 3 per row gives 18 slips a page, and 18 x 10 pages is 180 slips a file. With 181 voters the
    // second file holds a single slip, so both range ends in its name are 181.
    EXPECT_EQ(state->pagesPerPdf(), 10);
    ASSERT_EQ(state->fileCount(), 2);
    EXPECT_EQ(state->fileCountText(), QStringLiteral("মোট 2টি পিডিএফ"));
    EXPECT_EQ(state->pdfChunks()[0].size(), 180u);
    EXPECT_EQ(state->pdfChunks()[1].size(), 1u);
    EXPECT_EQ(state->subtitle(0), QStringLiteral("১ থেকে ১৮০"));
    EXPECT_EQ(state->subtitle(1), QStringLiteral("১৮১ থেকে ১৮১"));
    EXPECT_EQ(state->fileName(0), QStringLiteral("VoteCenter-5012_(1-180)_Velmora.pdf"));
    EXPECT_EQ(state->fileName(1), QStringLiteral("VoteCenter-5012_(181-181)_Velmora.pdf"));
    EXPECT_FALSE(state->isGenerating(0) || state->isGenerated(0) || state->isGenerating(1) || state->isGenerated(1));
}

TEST_F(SlipState, DownloadAllWritesEveryFileToDownloads)
{
    ManualDelay delay;
    auto state = open(181);
    ASSERT_TRUE(load(*state));
    state->downloadAll();
    EXPECT_TRUE(state->isDownloadingAll());
    // Each file waits a second first.
    for (int i = 0; i < 2; ++i) {
        // Checked on both rounds: the second file must also wait for its own delay after the first
        // one ends, not start straight away.
        EXPECT_FALSE(state->isGenerating(i));
        delay.advance(1000);
        EXPECT_TRUE(state->isGenerating(i));
        ASSERT_TRUE(waitUntil([&] { return !state->isGenerating(i); }, 20000));
        EXPECT_TRUE(state->isGenerated(i));
        EXPECT_FALSE(state->failureText(i).has_value());
    }
    EXPECT_FALSE(state->isDownloadingAll());
    EXPECT_FALSE(state->downloadAllStopText().has_value());

    QFile first(downloads(QStringLiteral("VoteCenter-5012_(1-180)_Velmora.pdf")));
    QFile second(downloads(QStringLiteral("VoteCenter-5012_(181-181)_Velmora.pdf")));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    const QByteArray a = first.readAll();
    EXPECT_TRUE(a.startsWith("%PDF-"));
    // 180 slips at 18 a page fill exactly 10 pages, with no blank page after the last full one;
    // the lone slip of the second file takes 1.
    EXPECT_EQ(pageCount(a), 10);
    EXPECT_EQ(pageCount(second.readAll()), 1);
    EXPECT_EQ(QDir(Paths::downloads()).entryList(QDir::Files).size(), 2);
}

TEST_F(SlipState, ProgressTexts)
{
    // The values sit on the edges between stages: 0.3999 still counts as downloading, while 0.4 is
    // already decrypting. The percentage is the overall value times 100, so the download text
    // stops short of 40%. At 1.0 the text is empty.
    const std::vector<std::pair<double, QString>> cases{
        {0.0, QStringLiteral("ডাউনলোড হচ্ছে: 0.00%")}, {0.2, QStringLiteral("ডাউনলোড হচ্ছে: 20.00%")},
        {0.3999, QStringLiteral("ডাউনলোড হচ্ছে: 39.99%")}, {0.4, QStringLiteral("ডিক্রিপ্ট হচ্ছে")},
        {0.7, QStringLiteral("আনজিপ হচ্ছে")},           {0.85, QStringLiteral("ডাটা পার্স হচ্ছে")},
        {1.0, QString()},
    };
    for (const auto &[v, text] : cases)
        EXPECT_EQ(S::progressText(v), text) << v;
    EXPECT_EQ(S::totalText(0), QStringLiteral("টোটাল ০ ডাটা পাওয়া গিয়েছে"));
    // Digits are grouped in the South Asian way, three and then twos, so 123456 reads 1,23,456.
    EXPECT_EQ(S::totalText(123456), QStringLiteral("টোটাল ১,২৩,৪৫৬ ডাটা পাওয়া গিয়েছে"));
}

TEST_F(SlipState, NoRecordsNoFiles)
{
    auto state = open(0);
    ASSERT_TRUE(load(*state));
    EXPECT_EQ(state->statusText(), QStringLiteral("টোটাল ০ ডাটা পাওয়া গিয়েছে"));
    EXPECT_EQ(state->fileCount(), 0);
}

TEST_F(SlipState, FailedDownloadKeepsLoading)
{
    env.service->setFailure("/api/voter/center", TestService::Failure::ServerError);
    auto state = open(std::nullopt);
    state->loadData();
    // The wait is expected to run out: loading that ended within these 1.5 seconds would be the
    // failure.
    EXPECT_FALSE(waitUntil([&] { return !state->isLoading(); }, 1500));
    EXPECT_TRUE(state->isLoading());
    EXPECT_EQ(state->fileCount(), 0);
}

TEST_F(SlipState, ChoicesRecutAndClearMarks)
{
    auto state = open(181);
    ASSERT_TRUE(load(*state));
    // Closing the dialog is not an error: the file still counts as generated, so this answer lets
    // tests make files without writing any.
    state->setSaveDialog([](const QString &) { return std::nullopt; }); // closed without saving
    ASSERT_TRUE(make(*state, 1));
    EXPECT_TRUE(state->isGenerated(1));

    // The choice arrives as a record with a text value. Two per row gives 8 slips a page, so 10
    // pages hold 80 and 181 voters split into 80, 80 and 21.
    state->choosePerRow(json{{"value", "2"}});
    EXPECT_EQ(state->slipsPerPage(), 8);
    ASSERT_EQ(state->fileCount(), 3); // 80 a file
    EXPECT_FALSE(state->isGenerated(1));
    EXPECT_EQ(state->subtitle(2), QStringLiteral("১৬১ থেকে ১৮১"));

    state->choosePagesPerPdf(json{{"value", "5"}});
    // 8 x 5 is 40 a file: four full files and a fifth with the remaining 21, starting at 161.
    ASSERT_EQ(state->fileCount(), 5); // 40 a file
    EXPECT_EQ(state->subtitle(1), QStringLiteral("৪১ থেকে ৮০"));
    EXPECT_EQ(state->fileName(4), QStringLiteral("VoteCenter-5012_(161-181)_Velmora.pdf"));

    // Not a record of a value: the old choice stays (and the files are cut again all the same).
    state->choosePagesPerPdf(std::nullopt);
    state->choosePerRow(json("3"));
    EXPECT_EQ(state->pagesPerPdf(), 5);
    EXPECT_EQ(state->perRow(), 2);
    EXPECT_EQ(state->fileCount(), 5);
    EXPECT_EQ(state->voterRecords().size(), 181u);
    EXPECT_EQ(bodies.size(), 1u); // nothing downloaded again
}

TEST_F(SlipState, TwoPerRowPutsEightSlipsOnAPage)
{
    auto state = open(20);
    ASSERT_TRUE(load(*state));
    state->choosePerRow(json{{"value", "2"}});
    QByteArray pdf;
    bool ended = false;
    // Called directly, generatePdf hands the bytes to the callback, so pages can be counted
    // without saving a file.
    state->generatePdf(state->pdfChunks()[0], false, state->fileName(0), [&](std::optional<QByteArray> bytes, QString) {
        pdf = bytes.value_or(QByteArray());
        ended = true;
    });
    ASSERT_TRUE(waitUntil([&] { return ended; }, 20000));
    EXPECT_EQ(pageCount(pdf), 3); // 8 + 8 + 4
}

TEST_F(SlipState, SaveDialogChoosesWhereTheFileGoes)
{
    auto state = open(5);
    ASSERT_TRUE(load(*state));
    // Lies outside the Downloads folder, so the empty folder checked below proves the file went
    // only where the dialog said.
    const QString target = env.root() + QStringLiteral("/chosen.pdf");
    QStringList offered;
    state->setSaveDialog([&](const QString &name) {
        offered.append(name);
        return std::optional<QString>(target);
    });
    ASSERT_TRUE(make(*state, 0));
    EXPECT_EQ(offered, QStringList{QStringLiteral("VoteCenter-5012_(1-5)_Velmora.pdf")});
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_TRUE(QDir(Paths::downloads()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(state->isGenerated(0));
}

// A file that cannot be made is not written; its row says why and never shows the done mark.
TEST_F(SlipState, AFailedFileIsMarkedAndDownloadAllStops)
{
    ManualDelay delay;
    auto state = open(181);
    ASSERT_TRUE(load(*state));
    // Index 17 is the 18th slip, the last one on the first page, so a failure in a single picture
    // has to sink a file of 180.
    const std::string broken = state->pdfChunks()[0][17].image->toStdString();
    env.service->setFailure(broken, TestService::Failure::NotFound);

    state->downloadAll();
    delay.advance(1000);
    ASSERT_TRUE(waitUntil([&] { return !state->isGenerating(0); }, 20000));
    EXPECT_FALSE(state->isGenerated(0));
    ASSERT_TRUE(state->failureText(0).has_value());
    EXPECT_EQ(*state->failureText(0), S::failedPrefix + QStringLiteral("Failed to load image"));
    EXPECT_FALSE(state->isDownloadingAll());
    ASSERT_TRUE(state->downloadAllStopText().has_value());
    EXPECT_TRUE(state->downloadAllStopText()->contains(QStringLiteral("১ থেকে ১৮০")));
    // Well past the one-second wait before a file, so a second file still scheduled would have
    // started by now.
    delay.advance(5000);
    EXPECT_FALSE(state->isGenerating(1));
    EXPECT_FALSE(state->isGenerated(1));
    EXPECT_TRUE(QDir(Paths::downloads()).entryList(QDir::Files).isEmpty());

    // The other file still works, and a new attempt clears the mark.
    state->setSaveDialog([](const QString &) { return std::nullopt; });
    ASSERT_TRUE(make(*state, 1));
    env.service->clearFailures();
    ASSERT_TRUE(make(*state, 0));
    EXPECT_FALSE(state->failureText(0).has_value());
    EXPECT_TRUE(state->isGenerated(0));
}

TEST_F(SlipState, FileFailuresTable)
{
    struct Case {
        const char *name;
        // Applied to the records before the state receives them, while arrange runs after loading,
        // so that only the making of the file is affected.
        std::function<void(json &)> edit; // of the downloaded records
        std::function<void()> arrange;
        QString reason;
    };
    const std::vector<Case> cases{
        {"no Downloads folder", {}, [] { Paths::setDownloadsMissing(true); }, S::noDownloadsText},
        {"image path missing", [](json &records) { records[3].erase("imageUrl"); }, {},
         QStringLiteral("Image path missing")},
        {"image path on another host",
         [](json &records) { records[2]["imageUrl"] = "@127.0.0.2/files/voters/photo/501200003.png"; }, {},
         QStringLiteral("Image path outside the service: @127.0.0.2/files/voters/photo/501200003.png")},
        {"picture that is not an image", {},
         [this] { env.service->setFailure("/files/voters/photo/", TestService::Failure::Malformed); },
         QStringLiteral("Failed to read image")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto state = open(5, c.edit);
        ASSERT_TRUE(load(*state));
        if (c.arrange)
            c.arrange();
        // Saving directly matters for the first case, where the missing Downloads folder is the
        // cause of failure.
        EXPECT_FALSE(make(*state, 0, true));
        EXPECT_FALSE(state->isGenerated(0));
        EXPECT_EQ(state->failureText(0).value_or(QString()), S::failedPrefix + c.reason);
        // Undone before the folder is listed and before the next case, since each case must fail
        // for its own reason alone.
        Paths::setDownloadsMissing(false);
        env.service->clearFailures();
        EXPECT_TRUE(QDir(Paths::downloads()).entryList(QDir::Files).isEmpty());
    }
}

TEST_F(SlipState, ResultOfAnOlderCutWritesNothing)
{
    auto state = open(181);
    ASSERT_TRUE(load(*state));
    std::optional<bool> result;
    state->onTapGenerate(0, true, [&](bool ok) { result = ok; });
    // 18 x 20 is 360, so the new cut has one file and index 0 still exists. The late result of the
    // old file 0 must therefore leave the new file 0 unmarked: neither generated nor failed.
    state->choosePagesPerPdf(json{{"value", "20"}});
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 20000));
    EXPECT_FALSE(*result);
    EXPECT_FALSE(state->isGenerating(0));
    EXPECT_FALSE(state->isGenerated(0));
    EXPECT_FALSE(state->failureText(0).has_value());
}

// While downloading all, the pictures of the next file are fetched while a file is drawn,
// and asked for once. A single file made on a tap fetches nothing ahead.
TEST_F(SlipState, NextFilesPicturesAreFetchedAheadOnce)
{
    auto state = open(200);
    ASSERT_TRUE(load(*state));
    state->choosePagesPerPdf(json{{"value", "5"}}); // files of 90, 90 and 20
    state->setSaveDialog([](const QString &) { return std::nullopt; });
    const std::string last = state->pdfChunks()[1].back().image->toStdString();
    const std::string firstOfNext = state->pdfChunks()[1].front().image->toStdString();
    ASSERT_TRUE(make(*state, 0)); // a tap
    // Gives queued events a chance to run, so a fetch that was merely posted would show up in the
    // next check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(env.service->requestsTo(firstOfNext).empty());
    ASSERT_TRUE(make(*state, 0, true)); // as download-all makes it
    ASSERT_TRUE(waitUntil([&] { return !env.service->requestsTo(last).empty(); }, 20000));
    // Fetching ahead reaches one file further, not two: the third file's pictures stay unrequested
    // while the first is made.
    EXPECT_TRUE(env.service->requestsTo(state->pdfChunks()[2].front().image->toStdString()).empty());

    ASSERT_TRUE(make(*state, 1, true));
    EXPECT_TRUE(state->isGenerated(1));
    // Exactly one request per picture shows that making the file used what was fetched ahead
    // instead of asking again.
    for (const SlipRecord &slip : state->pdfChunks()[1])
        EXPECT_EQ(env.service->requestsTo(slip.image->toStdString()).size(), 1u) << slip.image->toStdString();
    // The pictures went with the slips they belong to.
    QByteArray pdf;
    bool ended = false;
    state->generatePdf(state->pdfChunks()[1], false, state->fileName(1), [&](std::optional<QByteArray> bytes, QString) {
        pdf = bytes.value_or(QByteArray());
        ended = true;
    });
    ASSERT_TRUE(waitUntil([&] { return ended; }, 20000));
    EXPECT_EQ(pageCount(pdf), 5);
}

// A picture that failed ahead fails its own file, when that file is made, and no other.
TEST_F(SlipState, AFailureAheadFailsItsOwnFileWhenMade)
{
    auto state = open(200);
    ASSERT_TRUE(load(*state));
    state->choosePagesPerPdf(json{{"value", "5"}});
    state->setSaveDialog([](const QString &) { return std::nullopt; });
    const std::string broken = state->pdfChunks()[1][40].image->toStdString();
    env.service->setFailure(broken, TestService::Failure::NotFound);

    ASSERT_TRUE(make(*state, 0, true));
    EXPECT_TRUE(state->isGenerated(0));
    // Waits until the service has seen the request, because file 0 can finish before the pictures
    // ahead have been asked for.
    ASSERT_TRUE(waitUntil([&] { return !env.service->requestsTo(broken).empty(); }, 20000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(state->failureText(1).has_value()); // not before it is made
    EXPECT_FALSE(state->isGenerating(1) || state->isGenerated(1));

    EXPECT_FALSE(make(*state, 1, true));
    EXPECT_EQ(state->failureText(1).value_or(QString()), S::failedPrefix + SlipImageFetcher::failedText);
    EXPECT_EQ(env.service->requestsTo(broken).size(), 1u); // the failure seen ahead
    EXPECT_FALSE(state->failureText(0).has_value());
    EXPECT_FALSE(state->failureText(2).has_value());

    // The next attempt asks again.
    env.service->clearFailures();
    ASSERT_TRUE(make(*state, 1, true));
    EXPECT_TRUE(state->isGenerated(1));
    EXPECT_EQ(env.service->requestsTo(broken).size(), 2u);
}

// Cutting again drops what was fetched ahead, and a file waiting for it fetches its own.
TEST_F(SlipState, ANewCutDropsThePicturesFetchedAhead)
{
    auto state = open(200);
    ASSERT_TRUE(load(*state));
    state->choosePagesPerPdf(json{{"value", "5"}});
    state->setSaveDialog([](const QString &) { return std::nullopt; });
    const std::string last = state->pdfChunks()[1].back().image->toStdString();
    ASSERT_TRUE(make(*state, 0, true));
    ASSERT_TRUE(waitUntil([&] { return !env.service->requestsTo(last).empty(); }, 20000));

    // Even an unchanged value cuts again and drops the pictures, so the last one is requested a
    // second time when file 1 is made.
    state->choosePagesPerPdf(json{{"value", "5"}}); // the same files, cut again
    ASSERT_TRUE(make(*state, 1, true));
    EXPECT_EQ(env.service->requestsTo(last).size(), 2u);

    // Cut while the pictures ahead are on their way: the file waiting for them still ends.
    env.service->setFailure("/files/voters/photo/", TestService::Failure::SlowHeaders, 30);
    ASSERT_TRUE(make(*state, 0, true));
    std::optional<bool> result;
    state->onTapGenerate(1, true, [&](bool ok) { result = ok; });
    // 18 x 10 is 180, so 200 voters now make two files and index 1 is still valid. The old file 1
    // must end with false and leave no mark on the new one.
    state->choosePagesPerPdf(json{{"value", "10"}});
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 20000));
    EXPECT_FALSE(*result);
    EXPECT_FALSE(state->isGenerating(1) || state->isGenerated(1));
    ASSERT_TRUE(make(*state, 0, true));
    EXPECT_TRUE(state->isGenerated(0));
}

// Files made side by side and the pictures fetched ahead share the 8 requests in flight.
TEST_F(SlipState, AtMostEightPictureRequestsInAll)
{
    // Slow replies make requests overlap; with quick ones the peak could stay under the limit and
    // the last check would prove nothing.
    env.service->setFailure("/files/voters/photo/", TestService::Failure::SlowHeaders, 30);
    auto state = open(200);
    ASSERT_TRUE(load(*state));
    state->choosePagesPerPdf(json{{"value", "5"}});
    state->setSaveDialog([](const QString &) { return std::nullopt; });
    std::optional<bool> first, third;
    // Files 0 and 2 need 90 and 20 pictures at the same time, with file 1 next in line to be
    // fetched ahead, so demand is far above the limit.
    state->onTapGenerate(0, true, [&](bool ok) { first = ok; });
    state->onTapGenerate(2, true, [&](bool ok) { third = ok; });
    ASSERT_TRUE(waitUntil([&] { return first && third; }, 30000));
    EXPECT_TRUE(*first && *third);
    ASSERT_TRUE(make(*state, 1, true));
    // Equality checks both sides: the limit is not exceeded, and it is actually reached.
    EXPECT_EQ(state->peakPictureRequests(), SlipImageFetcher::maxInFlight);
}

} // namespace
