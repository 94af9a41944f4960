/*
 * Checks which notice appears and which address reaches the platform when a contact is called,
 * texted or messaged, or a web address is opened. The fixture puts recorders in place of the
 * notices and the launcher, a clock that moves only by hand and a stack with one page on it. SMS
 * and WhatsApp show their notice at once but launch after a pause of 300, so those tests advance
 * the clock before they look at the launcher. The browser path needs no such step. Closing error
 * notices depend on the given screen still being on the stack.
 */
#include "service/contact_actions.h"

#include "config/settings.h"
#include "platform/url_launcher.h"
#include "service/feedback.h"
#include "service/navigation.h"
#include "support/manual_delay.h"
#include "support/test_env.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

const QString kCouldNotRun = QStringLiteral("চালানো যায়নি");

class ContactActions : public ::testing::Test
{
protected:
    ContactActions()
    {
        Settings::setInstance(TestEnv::offlineSettings());
        ScreenStack::setCurrent(&stack);
        screen = new QObject;
        stack.push(screen);
    }
    // The stack is a member and dies right after this body, so the global pointer to it has to be
    // cleared here.
    ~ContactActions() override { ScreenStack::setCurrent(nullptr); }

    QStringList snackTexts() const
    {
        QStringList out;
        for (const auto &s : feedback.snackBars)
            out << s.text;
        return out;
    }

    ManualDelay clock;
    // The calls under test get no reference to the recorders: creating one is enough to put it in
    // place. That is also how a test can swap in its own for a while.
    RecordingFeedback feedback;
    RecordingUrlLauncher launcher;
    ScreenStack stack;
    QObject *screen = nullptr; // the page on display, owned by the stack
};

} // namespace

// Separators go first, then the leading digits decide. 01711-123 456 becomes 01711123456 and gets
// +88, while 1711123456 lacks the zero and gets +880. A number with a plus keeps its own country
// code. One that starts with 880 fits none of these and comes back without a plus. Text without a
// usable digit gives an empty string.
TEST(WhatsAppNumber, SeparatorsGoAndTheCountryCodeIsAddedByTheLeadingDigits)
{
    const struct {
        const char *given;
        const char *expected;
    } cases[] = {
        {"01711-123 456", "+8801711123456"},
        {"(017) 11-123456", "+8801711123456"},
        {"1711123456", "+8801711123456"},
        {"+880 1711-123456", "+8801711123456"},
        {"+44 20 7946 0958", "+442079460958"},
        {"8801711123456", "8801711123456"},
        {"  ", ""},
        // Only ASCII digits count: Bangla digits are separators here.
        {"০১৭১১", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(normalizeWhatsAppNumber(QString::fromUtf8(c.given)), QString::fromUtf8(c.expected)) << c.given;
}

TEST_F(ContactActions, WhatsAppOpensTheChatAddressAfterThePause)
{
    openWhatsApp(screen, QStringLiteral("01711-123 456"));
    ASSERT_EQ(feedback.snackBars.size(), 1u);
    EXPECT_EQ(feedback.snackBars[0].type, AlertType::info);
    EXPECT_EQ(feedback.snackBars[0].shownText(), QStringLiteral("ইনফরমেশন: হোয়াটস্যাপ ওপেন করা হচ্ছে..."));
    EXPECT_TRUE(launcher.asked.empty());

    // One short of the pause, so nothing may have happened yet. The step of 1 that follows
    // completes it.
    clock.advance(299);
    EXPECT_TRUE(launcher.asked.empty());
    clock.advance(1);
    ASSERT_EQ(launcher.launched.size(), 1u);
    EXPECT_EQ(launcher.launched[0].toString(QUrl::FullyEncoded), QStringLiteral("https://wa.me/+8801711123456"));
    // The platform was asked once, about the very address that was then opened.
    EXPECT_EQ(launcher.asked, launcher.launched);
    EXPECT_EQ(feedback.snackBars.size(), 1u);
}

TEST_F(ContactActions, WhatsAppNumberStartingWithOneGetsPlus880)
{
    openWhatsApp(screen, QStringLiteral("1711 123456"));
    clock.advance(300);
    ASSERT_EQ(launcher.launched.size(), 1u);
    EXPECT_EQ(launcher.launched[0].path(), QStringLiteral("/+8801711123456"));
}

TEST_F(ContactActions, LaunchFailuresEndInOneErrorSnackBarNamingTheCallersNumber)
{
    // The platform can say that it cannot open the address, report that the launch did not
    // succeed, or throw. All three end in the same text, which holds the number as the caller
    // wrote it and not the normalised one.
    enum class Way { cannot, notOpened, throws };
    const struct {
        Way way;
        bool sms;
        QString expected;
    } cases[] = {
        {Way::cannot, false, kCouldNotRun + " WhatsApp for 01711-123 456"},
        {Way::notOpened, false, kCouldNotRun + " WhatsApp for 01711-123 456"},
        {Way::throws, false, kCouldNotRun + " WhatsApp for 01711-123 456"},
        {Way::cannot, true, kCouldNotRun + " SMS to 01711-123 456"},
        {Way::notOpened, true, kCouldNotRun + " SMS to 01711-123 456"},
        {Way::throws, true, kCouldNotRun + " SMS to 01711-123 456"},
    };
    for (const auto &c : cases) {
        // These take over from the fixture's recorders for one round, so each case counts its
        // notices from zero.
        RecordingFeedback recorder;
        RecordingUrlLauncher platform;
        platform.canLaunchAnswer = c.way != Way::cannot;
        platform.launchAnswer = c.way != Way::notOpened;
        platform.throwOnLaunch = c.way == Way::throws;
        if (c.sms)
            sendSMS(screen, QStringLiteral("01711-123 456"));
        else
            openWhatsApp(screen, QStringLiteral("01711-123 456"));
        clock.advance(300);
        // The opening notice is at index 0 and the error at index 1. A third bar would mean that
        // one failure was reported twice.
        ASSERT_EQ(recorder.snackBars.size(), 2u) << c.expected.toStdString();
        EXPECT_EQ(recorder.snackBars[1].type, AlertType::error);
        EXPECT_EQ(recorder.snackBars[1].text, c.expected);
        EXPECT_EQ(recorder.snackBars[1].shownText(), QStringLiteral("কিছু একটা ভুল হয়েছে: ") + c.expected);
        EXPECT_TRUE(platform.launched.empty());
    }
}

TEST_F(ContactActions, NoFailureMessageOnceTheScreenIsGone)
{
    launcher.canLaunchAnswer = false;
    auto *page = new QObject;
    stack.push(page);
    sendSMS(page, QStringLiteral("01711123456"));
    // The page goes while the launch is still waiting. When the pause ends, the pending step must
    // recognise this without using the page and drop its error notice.
    stack.pop();
    clock.advance(300);
    EXPECT_EQ(feedback.snackBars.size(), 1u); // the opening notice only
    EXPECT_EQ(launcher.asked.size(), 1u);     // the platform was still asked
}

TEST_F(ContactActions, NothingButThePhoneNoticeForAScreenNotOnDisplay)
{
    QObject gone;
    makePhoneCall(&gone, QStringLiteral("01711123456"));
    openWhatsApp(&gone, QStringLiteral("01711123456"));
    sendSMS(&gone, QStringLiteral("01711123456"));
    clock.advance(300);
    // The phone notice does not ask whether the screen is on display, while the opening notices of
    // the other two do and stay away.
    EXPECT_EQ(snackTexts(), QStringList{"কল করা হচ্ছে 01711123456 ..."});
    EXPECT_EQ(launcher.launched.size(), 2u); // the launches themselves still happen
}

TEST_F(ContactActions, SmsOpensTheNumberAsGiven)
{
    // Unlike WhatsApp, the number is not normalised: the leading 0 stays and no country code is
    // added.
    sendSMS(screen, QStringLiteral("01711123456"));
    ASSERT_EQ(feedback.snackBars.size(), 1u);
    EXPECT_EQ(feedback.snackBars[0].type, AlertType::info);
    EXPECT_EQ(feedback.snackBars[0].text, QStringLiteral("এসএমএস ওপেন করা হচ্ছে 01711123456..."));
    clock.advance(300);
    ASSERT_EQ(launcher.launched.size(), 1u);
    EXPECT_EQ(launcher.launched[0].toString(QUrl::FullyEncoded), QStringLiteral("sms:01711123456"));
}

// A ? or # in the number is escaped, so it stays in the path and cannot start a query with, say, a
// message body. A literal %20 becomes %2520, which lets path() decode to exactly the text that was
// given.
TEST(SmsAddress, NumberCannotAddAQueryOrFragment)
{
    const struct {
        const char *number;
        const char *address;
    } cases[] = {
        {"+8801711123456", "sms:+8801711123456"},
        {"01711-123 456", "sms:01711-123%20456"},
        {"01711?body=hello", "sms:01711%3Fbody=hello"},
        {"01711#x", "sms:01711%23x"},
        {"017%20", "sms:017%2520"},
    };
    for (const auto &c : cases) {
        const QUrl url = smsAddress(QString::fromUtf8(c.number));
        EXPECT_EQ(url.toString(QUrl::FullyEncoded), QString::fromUtf8(c.address)) << c.number;
        EXPECT_TRUE(url.query().isEmpty()) << c.number;
        EXPECT_EQ(url.path(), QString::fromUtf8(c.number));
    }
}

TEST_F(ContactActions, BrowserRefusesAnAddressWithoutScheme)
{
    // This parses as a relative address with an empty scheme, so it is turned down before the
    // platform is asked.
    openInExternalBrowser(screen, QStringLiteral("example.org"));
    EXPECT_TRUE(launcher.launched.empty());
    EXPECT_TRUE(launcher.asked.empty());
    // The first bar names the cause; the second replaces it and stays.
    EXPECT_EQ(snackTexts(), (QStringList{
                                kCouldNotRun + " example.org. URL Scheme সমর্থিত নয় বা পাওয়া যায়নি।",
                                kCouldNotRun + " example.org. Exception: Invalid URL: missing scheme (http/https).",
                            }));
    for (const auto &s : feedback.snackBars) {
        EXPECT_EQ(s.type, AlertType::error);
        EXPECT_EQ(s.title, QStringLiteral("কিছু একটা ভুল হয়েছে"));
    }
}

TEST_F(ContactActions, BrowserReportsAnAddressThePlatformDidNotOpen)
{
    // The launch returns without opening anything. As with the missing scheme, a short cause comes
    // first and the text of the resulting exception second.
    launcher.launchAnswer = false;
    openInExternalBrowser(screen, QStringLiteral("https://example.org/a"));
    EXPECT_EQ(snackTexts(),
              (QStringList{
                  kCouldNotRun + " https://example.org/a. ওপেন করতে ব্যর্থ হয়েছে।",
                  kCouldNotRun + " https://example.org/a. Exception: Could not launch https://example.org/a. Failed to initiate launch.",
              }));
}

TEST_F(ContactActions, BrowserReportsAPlatformFailureAndNeverThrows)
{
    launcher.throwOnLaunch = true;
    EXPECT_NO_THROW(openInExternalBrowser(screen, QStringLiteral("https://example.org")));
    // Only one bar here: a launch that throws goes straight to the closing notice, without a
    // separate one for the cause.
    EXPECT_EQ(snackTexts(), QStringList{kCouldNotRun + " https://example.org. platform channel failed"});
}

TEST_F(ContactActions, BrowserReportsAMalformedAddress)
{
    // The blank in the host makes the address unreadable, so it fails before the scheme is looked
    // at and gives a single bar. Just the start of the text is compared, which leaves the parser's
    // detail open.
    openInExternalBrowser(screen, QStringLiteral("http://exa mple.org"));
    EXPECT_TRUE(launcher.launched.empty());
    ASSERT_EQ(feedback.snackBars.size(), 1u);
    EXPECT_TRUE(feedback.snackBars[0].text.startsWith(kCouldNotRun + " http://exa mple.org. FormatException: "));
}

TEST_F(ContactActions, BrowserOpensAWellFormedAddressSilently)
{
    openInExternalBrowser(screen, QStringLiteral("https://example.org/policy?x=1"));
    ASSERT_EQ(launcher.launched.size(), 1u);
    EXPECT_EQ(launcher.launched[0], QUrl(QStringLiteral("https://example.org/policy?x=1")));
    EXPECT_TRUE(feedback.snackBars.empty());
}

TEST_F(ContactActions, BrowserSchemeMessageIsShownEvenWithoutAScreen)
{
    openInExternalBrowser(nullptr, QStringLiteral("example.org"));
    // The first notice does not ask for the screen; the final one does.
    EXPECT_EQ(snackTexts(), QStringList{kCouldNotRun + " example.org. URL Scheme সমর্থিত নয় বা পাওয়া যায়নি।"});
}

TEST_F(ContactActions, PhoneCallOnlyShowsTheNotice)
{
    makePhoneCall(screen, QStringLiteral("01711123456"));
    // Well beyond the pause of the other two actions, so a delayed launch would have shown up by
    // now.
    clock.advance(1000);
    ASSERT_EQ(feedback.snackBars.size(), 1u);
    EXPECT_EQ(feedback.snackBars[0].type, AlertType::info);
    EXPECT_EQ(feedback.snackBars[0].text, QStringLiteral("কল করা হচ্ছে 01711123456 ..."));
    EXPECT_TRUE(launcher.asked.empty());
    EXPECT_TRUE(launcher.launched.empty());
}

TEST_F(ContactActions, ContactSheetOffersCallSmsAndWhatsAppForTheNumber)
{
    const auto options = contactOptions(QStringLiteral("01711123456"));
    ASSERT_EQ(options.size(), 3u);
    EXPECT_EQ(contactSheetHeading(QStringLiteral("করিম")), QStringLiteral("Contact করিম"));
    const QStringList titles{options[0].title, options[1].title, options[2].title};
    EXPECT_EQ(titles, (QStringList{"Phone Call", "SMS Message", "WhatsApp"}));
    EXPECT_EQ(options[0].subtitle, QStringLiteral("Direct call to mobile"));
    EXPECT_EQ(options[1].subtitle, QStringLiteral("Send text message"));
    EXPECT_EQ(options[2].subtitle, QStringLiteral("Open in WhatsApp"));

    // All three start without a wait between them, so two launches are pending at once and a
    // single advance releases both, in the order they were started. The call adds a notice but no
    // launch, hence three notices and two addresses.
    options[0].run(screen);
    options[1].run(screen);
    options[2].run(screen);
    clock.advance(300);
    EXPECT_EQ(snackTexts(), (QStringList{"কল করা হচ্ছে 01711123456 ...", "এসএমএস ওপেন করা হচ্ছে 01711123456...",
                                         "হোয়াটস্যাপ ওপেন করা হচ্ছে..."}));
    ASSERT_EQ(launcher.launched.size(), 2u);
    EXPECT_EQ(launcher.launched[0].toString(), QStringLiteral("sms:01711123456"));
    EXPECT_EQ(launcher.launched[1].toString(), QStringLiteral("https://wa.me/+8801711123456"));
}
