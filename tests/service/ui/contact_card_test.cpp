#include "service/ui/contact_card.h"

#include "config/settings.h"
#include "platform/url_launcher.h"
#include "service/feedback.h"
#include "support/animation_clock.h"
#include "support/manual_delay.h"
#include "support/test_env.h"
#include "support/widget_env.h"
#include "widget/action_button.h"
#include "widget/hyperlink.h"
#include "widget/modal_bottom_sheet.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// The clock, the pauses and the launcher are members ahead of the window environment, so they are
// in place before the window and the sheet are built. The feedback recorder is made in the
// constructor body because the environment brings a presenter of its own, which it has to replace.
struct ContactSheetTest : ::testing::Test {
    ContactSheetTest()
    {
        Settings::setInstance(TestEnv::offlineSettings());
        feedback = std::make_unique<RecordingFeedback>(); // after the window's presenter
        frame = showContactOptions(env.first, QStringLiteral("01711-123456"), QStringLiteral("মোঃ রফিকুল ইসলাম"));
        clock.settle(500);
    }
    // A row is found by its object name, which equals its title. The click goes to the row's ink
    // overlay, because a test click is delivered straight to the widget it names. The settling
    // afterwards lets the closing animation finish.
    void tapRow(const QString &title)
    {
        auto *row = frame->findChild<QWidget *>(title);
        ASSERT_NE(row, nullptr) << title.toStdString();
        InkOverlay *overlay = Hyperlink::overlayOf(row);
        QTest::mouseClick(overlay, Qt::LeftButton, {}, overlay->rect().center());
        clock.settle(500);
    }
    QStringList snackTexts() const
    {
        QStringList out;
        for (const auto &s : feedback->snackBars)
            out << s.text;
        return out;
    }

    AnimationClock clock;
    ManualDelay pauses;
    RecordingUrlLauncher launcher;
    WidgetEnv env;
    std::unique_ptr<RecordingFeedback> feedback;
    SheetFrame *frame = nullptr;
};

} // namespace

TEST_F(ContactSheetTest, OffersCallSmsWhatsAppAndCancel)
{
    ASSERT_NE(frame, nullptr);
    // The sheet counts as a route of its own on the stack; the other tests see it gone when the
    // first page is on top again.
    EXPECT_EQ(env.stack()->topKind(), RouteKind::sheet);
    const QStringList texts = WidgetEnv::visibleTexts(frame);
    EXPECT_EQ(texts.first(), QStringLiteral("Contact মোঃ রফিকুল ইসলাম"));
    QStringList titles;
    for (QLabel *l : frame->findChildren<QLabel *>(QStringLiteral("optionTitle")))
        titles << l->text();
    EXPECT_EQ(titles, (QStringList{"Phone Call", "SMS Message", "WhatsApp"}));
    for (const char *subtitle : {"Direct call to mobile", "Send text message", "Open in WhatsApp"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(subtitle))) << subtitle;
    auto *cancel = frame->findChild<ActionButton *>(QStringLiteral("cancelButton"));
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->options().label, QStringLiteral("Cancel"));
    EXPECT_TRUE(cancel->options().outlined);
}

TEST_F(ContactSheetTest, CancelClosesTheSheetAndDoesNothingElse)
{
    auto *cancel = frame->findChild<ActionButton *>(QStringLiteral("cancelButton"));
    QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->buttonRect().center());
    clock.settle(500);
    // Well past the 300 ms after which a row's action runs, so an action started by Cancel would
    // have shown by now.
    pauses.advance(1000);
    EXPECT_EQ(env.stack()->top(), env.first);
    EXPECT_TRUE(feedback->snackBars.empty());
    EXPECT_TRUE(launcher.asked.empty());
}

TEST_F(ContactSheetTest, EachRowClosesTheSheetThenRunsItsAction)
{
    // A null `launched` means that nothing may be opened. The SMS address keeps the number as
    // given, while WhatsApp gets it without the hyphen and behind +88: 01711-123456 becomes
    // +8801711123456.
    const struct {
        const char *row;
        QStringList snacks;
        const char *launched;
    } cases[] = {
        {"Phone Call", {"কল করা হচ্ছে 01711-123456 ..."}, nullptr},
        {"SMS Message", {"এসএমএস ওপেন করা হচ্ছে 01711-123456..."}, "sms:01711-123456"},
        {"WhatsApp", {"হোয়াটস্যাপ ওপেন করা হচ্ছে..."}, "https://wa.me/+8801711123456"},
    };
    for (const auto &c : cases) {
        feedback->snackBars.clear();
        launcher.launched.clear();
        // The first case uses the sheet opened by the fixture; later ones open a new one, since
        // the tap has closed the last.
        if (!frame) {
            frame = showContactOptions(env.first, QStringLiteral("01711-123456"), QStringLiteral("রফিক"));
            clock.settle(500);
        }
        tapRow(QString::fromUtf8(c.row));
        // Checked before the pause moves on: the sheet is already gone while the action is still
        // waiting.
        EXPECT_EQ(env.stack()->top(), env.first) << c.row;
        pauses.advance(300);
        EXPECT_EQ(snackTexts(), c.snacks) << c.row;
        if (c.launched) {
            ASSERT_EQ(launcher.launched.size(), 1u) << c.row;
            EXPECT_EQ(launcher.launched[0].toString(QUrl::FullyEncoded), QString::fromUtf8(c.launched));
        } else {
            EXPECT_TRUE(launcher.launched.empty()) << c.row;
        }
        // The closed sheet is destroyed while the window settles, so the pointer is dropped first
        // and also tells the next round to open a new sheet.
        frame = nullptr;
        WidgetEnv::settle();
    }
}

TEST_F(ContactSheetTest, FailureAfterTheSheetClosedIsStillReportedOnTheScreen)
{
    // The launcher now refuses. The opening message still appears first and the failure follows
    // it, on the page below, because the sheet no longer exists by then.
    launcher.canLaunchAnswer = false;
    tapRow(QStringLiteral("WhatsApp"));
    pauses.advance(300);
    EXPECT_EQ(snackTexts(), (QStringList{"হোয়াটস্যাপ ওপেন করা হচ্ছে...", "চালানো যায়নি WhatsApp for 01711-123456"}));
}
