/*
 * Tests the screen that turns a centre's voters into PDF files of voter slips, using a local test
 * service for the voters and their pictures. Opening the screen starts a download; once it ends,
 * the screen lists one row for each file, and a tap on a row or on the button for all of them
 * makes the files. Generation runs in the background, so the cases poll the state's flags with a
 * time limit and let the window settle before they read the widgets. Failures are set up by
 * letting a single picture answer 404.
 */
#include "view/voter_list/voter_slip_pdf_generator.h"

#include "database/center_database_factory.h"
#include "merundal/bangla_font_manager.h"
#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "provider/provider_splash.h"
#include "provider/voter_slip_pdf_generator_state.h"
#include "service/feedback.h"
#include "support/manual_delay.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "support/widget_env.h"
#include "view/voter_list/voter_list_child.h"
#include "widget/action_button.h"
#include "widget/hyperlink.h"
#include "widget/theme_app_bar.h"
#include "widget/theme_drop_down.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

using json = nlohmann::json;
using S = VoterSlipPdfGeneratorState;

class SlipScreen : public ::testing::Test
{
protected:
    // The members are ready before this body runs, so the service can be started here. The font
    // manager is shared by the whole process and is reset so that a case does not depend on what
    // an earlier one loaded.
    SlipScreen()
    {
        AppRoot::reset();
        AppRoot::registerProvider<ProviderSplash>();
        AppRoot::registerProvider<ProviderAuth>();
        env.startService();
        BanglaFontManager::instance().resetForTests();
    }
    ~SlipScreen() override { AppRoot::reset(); }

    // Opens the screen of centre 5042 (36 voters) and waits for its files.
    void open()
    {
        screen = new VoterSlipPdfGenerator(5042);
        // Both hooks are set before the screen is pushed, since its work begins then. The user id
        // comes from here instead of the signed-in session, and the save hook answers at once so
        // that no dialog holds up the run.
        screen->state().setUserIdSource([] { return json(7); });
        screen->state().setSaveDialog([](const QString &) { return std::nullopt; });
        ui.stack()->push(screen);
        // The download is put off until after the frame; running that step now makes the loading
        // view something to check and not a matter of timing.
        AfterFrame::flush();
        EXPECT_TRUE(screen->isShowingLoading()); // the download has started
        ASSERT_TRUE(waitUntil([this] { return !screen->state().isLoading(); }, 15000));
        WidgetEnv::settle();
    }

    void tap(PdfListTile *tile)
    {
        QTest::mouseClick(tile->overlay(), Qt::LeftButton, {}, tile->overlay()->rect().center());
    }

    TestEnv env;
    WidgetEnv ui;
    // Declared after the window so that it takes the alerts over from the window's own feedback,
    // and is destroyed before it.
    RecordingFeedback feedback;
    VoterSlipPdfGenerator *screen = nullptr;
};

} // namespace

TEST_F(SlipScreen, ShowsTheFilesOfTheCentre)
{
    open();
    EXPECT_FALSE(screen->isShowingLoading());
    EXPECT_EQ(screen->statusText(), QStringLiteral("টোটাল ৩৬ ডাটা পাওয়া গিয়েছে"));
    EXPECT_EQ(screen->fileCountText(), QStringLiteral("মোট 1টি পিডিএফ"));
    EXPECT_TRUE(screen->downloadAllButton()->isVisibleTo(screen));
    EXPECT_EQ(screen->downloadAllButton()->options().label, QStringLiteral("সবগুলো ডাউনলোড করুন"));
    EXPECT_EQ(screen->perRowField()->shownText(), QStringLiteral("3"));
    EXPECT_EQ(screen->pagesField()->shownText(), QStringLiteral("10"));
    ASSERT_EQ(screen->tiles().size(), 1u);
    EXPECT_EQ(screen->tiles()[0]->subtitle(), QStringLiteral("১ থেকে ৩৬"));
    EXPECT_TRUE(WidgetEnv::visibleTexts(screen).contains(QStringLiteral("পিডিএফ জেনারেট করি")));
    EXPECT_TRUE(WidgetEnv::visibleTexts(screen).contains(QStringLiteral("ভোটার স্লিপ পিডিএফ জেনারেটর")));

    // Five pages of two: 40 a file, still one file; the row is made anew.
    screen->state().choosePerRow(json{{"value", "2"}});
    // The choices arrive as JSON objects with the number as text. Either one changes how the
    // voters are divided, so the rows are read from the screen again afterwards; a tile pointer
    // from before must not be used.
    screen->state().choosePagesPerPdf(json{{"value", "5"}});
    WidgetEnv::settle();
    EXPECT_EQ(screen->perRowField()->shownText(), QStringLiteral("2"));
    EXPECT_EQ(screen->pagesField()->shownText(), QStringLiteral("5"));
    ASSERT_EQ(screen->tiles().size(), 1u);
    EXPECT_EQ(screen->tiles()[0]->subtitle(), QStringLiteral("১ থেকে ৩৬"));
}

TEST_F(SlipScreen, ARowShowsItsMarks)
{
    open();
    PdfListTile *tile = screen->tiles()[0];
    EXPECT_EQ(tile->trailing(), QString());
    tap(tile);
    // Read straight after the tap, without settling: the row has to be marked and locked at once,
    // or a second tap could start another file.
    EXPECT_EQ(tile->trailing(), QStringLiteral("spinner"));
    EXPECT_TRUE(tile->isDisabled()); // every row ignores taps while a file is made
    ASSERT_TRUE(waitUntil([this] { return !screen->state().isGenerating(0); }, 20000));
    WidgetEnv::settle();
    EXPECT_EQ(tile->trailing(), QStringLiteral("done_all"));
    EXPECT_FALSE(tile->isDisabled());
    EXPECT_EQ(tile->failureText(), QString());

    // One picture answers 404: the failure mark and the reason, never the done mark.
    env.service->setFailure("/files/voters/photo/504200004.png", TestService::Failure::NotFound);
    // The second tap makes the file again and asks for the picture again, so the failure shows
    // although the first run succeeded. The error mark then replaces the done mark.
    tap(tile);
    ASSERT_TRUE(waitUntil([this] { return !screen->state().isGenerating(0); }, 20000));
    WidgetEnv::settle();
    EXPECT_EQ(tile->trailing(), QStringLiteral("error"));
    EXPECT_EQ(tile->failureText(), S::failedPrefix + QStringLiteral("Failed to load image"));
}

TEST_F(SlipScreen, DownloadAllShowsTheBandAndStopsAtAFailure)
{
    // Made before the screen opens, so that the pauses of the run for all files wait for
    // `advance()`.
    ManualDelay delay;
    open();
    env.service->setFailure("/files/voters/photo/504200030.png", TestService::Failure::NotFound);
    QTest::mouseClick(screen->downloadAllButton(), Qt::LeftButton, {},
                      screen->downloadAllButton()->buttonRect().center());
    EXPECT_TRUE(screen->isBusyBandShown());
    // The button stays visible but takes no taps during the run, which keeps a second run from
    // starting beside the first.
    EXPECT_FALSE(screen->downloadAllButton()->acceptsTaps());
    delay.advance(1000);
    ASSERT_TRUE(waitUntil([this] { return !screen->state().isDownloadingAll(); }, 20000));
    WidgetEnv::settle();
    EXPECT_FALSE(screen->isBusyBandShown());
    EXPECT_TRUE(screen->downloadAllButton()->acceptsTaps());
    const QStringList texts = WidgetEnv::visibleTexts(screen);
    // The stop text is optional and is set because the run ended at a failure; after a run without
    // one it must not be dereferenced like this.
    EXPECT_TRUE(texts.contains(*screen->state().downloadAllStopText())) << texts.join('|').toStdString();
}

TEST_F(SlipScreen, TheCentreListOpensItFromThePdfAction)
{
    CenterDatabaseFactory factory;
    auto *list = new VoterListChild(Center{5042, QStringLiteral("বিজয়পুর উচ্চ বিদ্যালয়")},
                                    factory.openDatabaseForCenter(QStringLiteral("5042")));
    // Set before the push, so that the list finds itself offline and loads nothing; the only
    // download in this case is the one of the PDF screen.
    list->loader().setOnlineCheck([] { return false; });
    ui.stack()->push(list);
    WidgetEnv::settle();
    auto *bar = list->findChild<AppBar *>(QStringLiteral("appBar"));
    ASSERT_NE(bar, nullptr);
    // Chooses the action by its id, which works whether the bar shows it as a button or in its
    // menu.
    bar->choose(QStringLiteral("generatePdf"));
    WidgetEnv::settle();
    auto *opened = qobject_cast<VoterSlipPdfGenerator *>(ui.stack()->top());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->centerId(), 5042);
    // The screen's own download ends before the case does: nothing is left in flight.
    EXPECT_TRUE(waitUntil([&] { return !opened->state().isLoading(); }, 15000));
}
