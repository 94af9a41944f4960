/*
 * Runs the card export from capture to download or share, with the delay, the messages and the
 * share sheet under the test's control. Time moves only when a test advances the manual delay: the
 * first 100 ms release the capture, and 5000 ms after the share sheet returns the temporary file
 * is removed. The done callback reports true or false, and messages are collected from the
 * recorded snack bars. Written images are judged by their pixel size, which is 1.5 times the
 * marked boundary.
 */
#include "service/photo_card_exporter.h"

#include "platform/paths.h"
#include "platform/share_sheet.h"
#include "service/feedback.h"
#include "service/navigation.h"
#include "support/manual_delay.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Members are built in declared order and destroyed in reverse, so env comes first and goes last,
// and stack and key are ready when the constructor body uses them.
class PhotoCardExporterTest : public ::testing::Test
{
protected:
    PhotoCardExporterTest()
    {
        ScreenStack::setCurrent(&stack);
        screen = new QObject;
        // The stack deletes what it takes off, so the raw screen pointer must not be used once a
        // test has removed that entry.
        stack.push(screen);
        // A boundary of 1200 x 1350 becomes a picture of 1800 x 2025. The single flat colour lets
        // one sampled pixel stand for the whole drawing.
        key.setBoundary(QSizeF(1200, 1350), [](QPainter &p) { p.fillRect(QRectF(0, 0, 1200, 1350), Qt::darkGreen); });
        key.setOnScreen(true);
    }
    ~PhotoCardExporterTest() override
    {
        // A test may have made another stack current, so the pointer is cleared only if it still
        // names this one, which is about to be destroyed.
        if (ScreenStack::current() == &stack)
            ScreenStack::setCurrent(nullptr);
    }

    // Runs an export to its end (the capture pause included) and gives its result.
    template <typename Start>
    std::optional<bool> run(Start start)
    {
        // Stays empty until the callback runs, so the caller can tell an export that did not
        // finish (nullopt) from one that failed (false).
        std::optional<bool> result;
        // The callback writes to a local variable, so run() suits only exports that finish within
        // the advance below. A share whose sheet stays open is started without it.
        start([&](bool ok) { result = ok; });
        EXPECT_FALSE(result.has_value()) << "the capture waits for the last frame first";
        delay.advance(100);
        return result;
    }

    // Collects the shown texts in order and checks the style of each bar on the way, so a test
    // that reads the messages also verifies that they are plain, queued and shown for 4000 ms.
    QStringList messages() const
    {
        QStringList out;
        for (const SnackBarRequest &r : feedback.snackBars) {
            EXPECT_TRUE(r.plain && r.queued && r.displayMs == 4000) << r.text.toStdString();
            out << r.shownText();
        }
        return out;
    }

    TestEnv env;
    ManualDelay delay;
    RecordingFeedback feedback;
    RecordingShareSheet sheet;
    ScreenStack stack;
    QObject *screen;
    CaptureKey key;
};

} // namespace

TEST_F(PhotoCardExporterTest, CaptureDrawsThePartAtOneAndAHalfTimesItsSize)
{
    std::optional<QByteArray> png;
    bool called = false;
    PhotoCardExporter::captureWidget(&key, nullptr, [&](std::optional<QByteArray> bytes) {
        png = std::move(bytes);
        called = true;
    });
    // 99 ms and then 1 ms pin the pause from both sides: nothing happens before 100 ms, and the
    // capture is done at exactly 100 ms.
    delay.advance(99);
    EXPECT_FALSE(called);
    delay.advance(1);
    ASSERT_TRUE(called);
    ASSERT_TRUE(png.has_value());
    const QImage image = QImage::fromData(*png, "PNG");
    EXPECT_EQ(image.size(), QSize(1800, 2025));
    EXPECT_EQ(image.pixelColor(900, 1000), QColor(Qt::darkGreen));

    // A part that is not on screen (or never marked) gives nothing.
    key.setOnScreen(false);
    called = false;
    // png still holds the first picture here, so finding it empty afterwards proves that the
    // callback passed on nothing.
    PhotoCardExporter::captureWidget(&key, nullptr, [&](std::optional<QByteArray> bytes) {
        png = std::move(bytes);
        called = true;
    });
    delay.advance(100);
    ASSERT_TRUE(called);
    EXPECT_FALSE(png.has_value());
    // This key is on screen but has no boundary, the reverse of the case above. Both are needed
    // for a picture, and render() is called directly, so no delay is involved.
    CaptureKey unmarked;
    unmarked.setOnScreen(true);
    EXPECT_FALSE(unmarked.render(1.5).has_value());
}

TEST_F(PhotoCardExporterTest, DownloadWritesThePngIntoDownloads)
{
    // The name holds a space and Bengali letters, and both must survive unchanged in the file
    // name.
    const std::optional<bool> ok = run([&](auto done) {
        PhotoCardExporter::downloadWidgetAsImage(&key, screen, QStringLiteral("voter_card_7201_রহিমা খাতুন"), done);
    });
    ASSERT_EQ(ok, true);
    const QString path = QDir(Paths::downloads()).filePath(QStringLiteral("voter_card_7201_রহিমা খাতুন.png"));
    EXPECT_EQ(QImage(path).size(), QSize(1800, 2025));
    EXPECT_EQ(messages(), QStringList({QStringLiteral("সংরক্ষিত: ") + path}));

    // The same name again replaces the file.
    key.setBoundary(QSizeF(1200, 1200), [](QPainter &p) { p.fillRect(QRectF(0, 0, 1200, 1200), Qt::red); });
    ASSERT_EQ(run([&](auto done) {
                  PhotoCardExporter::downloadWidgetAsImage(&key, screen, QStringLiteral("voter_card_7201_রহিমা খাতুন"), done);
              }),
              true);
    EXPECT_EQ(QImage(path).size(), QSize(1800, 1800));
}

TEST_F(PhotoCardExporterTest, ServiceTextInTheNameStaysInsideDownloads)
{
    const QString downloads = Paths::downloads();
    // The names try parent folders, an absolute path, backslashes and a line break. Whatever
    // replaces those characters is left open; only the folder, the prefix and the file's existence
    // are fixed.
    for (const QString &nameBn : {QStringLiteral("../../x"), QStringLiteral("/etc/passwd"), QStringLiteral("..\\..\\x"),
                                  QStringLiteral("a\nb")}) {
        SCOPED_TRACE(nameBn.toStdString());
        feedback.snackBars.clear();
        ASSERT_EQ(run([&](auto done) {
                      PhotoCardExporter::downloadWidgetAsImage(&key, screen, QStringLiteral("voter_card_1_") + nameBn, done);
                  }),
                  true);
        // The written path is taken from the success message by cutting off its fixed prefix.
        // value(0) yields an empty string when there is no message, so that case ends in a failed
        // check and not in an index out of range.
        const QString written = messages().value(0).mid(QStringLiteral("সংরক্ষিত: ").size());
        EXPECT_EQ(QFileInfo(written).absolutePath(), QDir(downloads).absolutePath());
        EXPECT_TRUE(QFileInfo(written).fileName().startsWith(QStringLiteral("voter_card_1_")));
        EXPECT_TRUE(QFile::exists(written));
    }
    EXPECT_FALSE(QFile::exists(QDir(env.root()).filePath(QStringLiteral("x.png"))));
}

TEST_F(PhotoCardExporterTest, DownloadFailures)
{
    // Each row breaks one thing only: the first has a Downloads folder but no part on screen, the
    // second captures well but has nowhere to write.
    struct Case {
        const char *name;
        bool onScreen;
        bool downloadsMissing;
        QString message;
    } cases[] = {
        {"nothing to capture", false, false, QStringLiteral("ছবি তৈরি করতে ব্যর্থ হয়েছে")},
        {"no Downloads folder", true, true, QStringLiteral("ডাউনলোড ডিরেক্টরি খুঁজে পাওয়া যায়নি")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        feedback.snackBars.clear();
        key.setOnScreen(c.onScreen);
        Paths::setDownloadsMissing(c.downloadsMissing);
        EXPECT_EQ(run([&](auto done) { PhotoCardExporter::downloadWidgetAsImage(&key, screen, QStringLiteral("x"), done); }),
                  false);
        EXPECT_EQ(messages(), QStringList({c.message}));
        // This switch is shared state outside the fixture, so it is put back before the next case.
        Paths::setDownloadsMissing(false);
    }

    // A file that cannot be written: a folder already holds the name.
    key.setOnScreen(true);
    feedback.snackBars.clear();
    // mkpath turns x.png into a folder with something in it, so the path exists but cannot be
    // opened as a file.
    ASSERT_TRUE(QDir(Paths::downloads()).mkpath(QStringLiteral("x.png/inside")));
    EXPECT_EQ(run([&](auto done) { PhotoCardExporter::downloadWidgetAsImage(&key, screen, QStringLiteral("x"), done); }),
              false);
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].startsWith(QStringLiteral("ডাউনলোড ব্যর্থ: "))) << messages()[0].toStdString();
}

TEST_F(PhotoCardExporterTest, MessagesOnlyWhileTheScreenIsDisplayed)
{
    std::optional<bool> result;
    // run() cannot be used here, because the screen has to leave the stack between the start of
    // the export and the end of the pause.
    PhotoCardExporter::downloadWidgetAsImage(&key, screen, QStringLiteral("gone"), [&](bool ok) { result = ok; });
    stack.push(new QObject); // the stack keeps its last page
    ASSERT_TRUE(stack.remove(screen));
    delay.advance(100);
    EXPECT_EQ(result, true) << "the file is still written";
    EXPECT_TRUE(QFile::exists(QDir(Paths::downloads()).filePath(QStringLiteral("gone.png"))));
    EXPECT_TRUE(feedback.snackBars.empty());
}

TEST_F(PhotoCardExporterTest, ShareHandsOverATemporaryFileThatGoesFiveSecondsLater)
{
    const std::optional<bool> ok = run([&](auto done) {
        PhotoCardExporter::shareWidgetAsImage(&key, screen, QStringLiteral("voter_card_7201_রহিমা"),
                                              QStringLiteral("আমার ভোটার তথ্য - রহিমা"), done);
    });
    ASSERT_EQ(ok, true);
    ASSERT_EQ(sheet.requests.size(), 1u);
    const ShareRequest &shared = sheet.requests[0];
    EXPECT_EQ(shared.filePath, QDir(Paths::temporary()).filePath(QStringLiteral("voter_card_7201_রহিমা.png")));
    EXPECT_EQ(shared.text, QStringLiteral("আমার ভোটার তথ্য - রহিমা"));
    EXPECT_TRUE(sheet.fileExisted[0]);
    EXPECT_EQ(QImage(shared.filePath).size(), QSize(1800, 2025));
    EXPECT_TRUE(feedback.snackBars.empty());

    // 4900 + 100 ms brackets the cleanup: the file is still there shortly before five seconds and
    // gone once they are complete.
    delay.advance(4900);
    EXPECT_TRUE(QFile::exists(shared.filePath));
    delay.advance(100);
    EXPECT_FALSE(QFile::exists(shared.filePath));
}

TEST_F(PhotoCardExporterTest, TheFileLivesWhileTheSheetIsOpen)
{
    // Keeps the sheet from returning until finish() is called, so the share stays unfinished after
    // the capture.
    sheet.holdOpen = true;
    std::optional<bool> result;
    PhotoCardExporter::shareWidgetAsImage(&key, screen, QStringLiteral("open"), QStringLiteral("t"),
                                          [&](bool ok) { result = ok; });
    delay.advance(100);
    ASSERT_EQ(sheet.requests.size(), 1u);
    EXPECT_FALSE(result.has_value()) << "the share waits for the sheet to return";
    // A full minute is twelve times the cleanup delay. The file outliving it shows that the five
    // seconds do not start when the sheet opens.
    delay.advance(60000);
    EXPECT_TRUE(QFile::exists(sheet.requests[0].filePath));
    sheet.finish();
    EXPECT_EQ(result, true);
    // Counted from finish(), the five seconds are now over.
    delay.advance(5000);
    EXPECT_FALSE(QFile::exists(sheet.requests[0].filePath));
}

TEST_F(PhotoCardExporterTest, ShareFailures)
{
    key.setOnScreen(false);
    EXPECT_EQ(run([&](auto done) {
                  PhotoCardExporter::shareWidgetAsImage(&key, screen, QStringLiteral("x"), QStringLiteral("t"), done);
              }),
              false);
    EXPECT_EQ(messages(), QStringList({QStringLiteral("ছবি তৈরি করতে ব্যর্থ হয়েছে")}));
    // A failed capture ends the share before the sheet is asked for anything.
    EXPECT_TRUE(sheet.requests.empty());

    // The sheet reports a failure: the message names it, and the file still goes.
    key.setOnScreen(true);
    feedback.snackBars.clear();
    sheet.failWith = QStringLiteral("no app to share with");
    EXPECT_EQ(run([&](auto done) {
                  PhotoCardExporter::shareWidgetAsImage(&key, screen, QStringLiteral("y"), QStringLiteral("t"), done);
              }),
              false);
    EXPECT_EQ(messages(), QStringList({QStringLiteral("শেয়ার করতে ব্যর্থ: no app to share with")}));
    // The first part of the test made no request, so the one for "y" is at index 0. Its file is
    // removed on the same delay as after a successful share.
    delay.advance(5000);
    EXPECT_FALSE(QFile::exists(sheet.requests.at(0).filePath));

    // No share sheet on this system at all.
    feedback.snackBars.clear();
    // This takes away the sheet for the rest of the test, so the case has to come last.
    Share::setSheet(nullptr);
    EXPECT_EQ(run([&](auto done) {
                  PhotoCardExporter::shareWidgetAsImage(&key, screen, QStringLiteral("z"), QStringLiteral("t"), done);
              }),
              false);
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].startsWith(QStringLiteral("শেয়ার করতে ব্যর্থ: ")));
}
