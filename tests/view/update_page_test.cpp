/*
 * Checks the page that offers a newer version of the app. A version file given as JSON goes into
 * ProviderSplash, and the page builds its chips, notice, list, banner and buttons from what the
 * provider holds, then builds them again when the provider notifies. Most tests therefore read the
 * file first and open the page second, and find its parts by object name. The later tests follow
 * the ways out of the page: the two download links and Continue.
 */
#include "view/onboarding/update_page.h"

#include "api/network_access.h"
#include "platform/connectivity.h"
#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "provider/provider_splash.h"
#include "service/print.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "support/widget_env.h"
#include "platform/url_launcher.h"
#include "view/my_app.h"
#include "widget/network_image.h"

#include <QAbstractButton>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Holds the providers, the app's real start screens and a test window. The window sits behind a
// pointer so that it can be made after the providers and destroyed before them, which plain
// members would not allow, since they outlive TearDown().
class UpdatePageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
        AppRoot::reset();
        AppRoot::registerProvider<ProviderSplash>();
        AppRoot::registerProvider<ProviderAuth>();
        // Continue needs real screens to lead to; without these factories the way on to SignIn
        // would have nothing to build.
        MyApp::installStartScreens();
        Print::setSink([](Print::Channel, const QString &) {});
        widgets = std::make_unique<WidgetEnv>(QSize(720, 900));
    }
    void TearDown() override
    {
        // The page listens to the provider, so the window goes before AppRoot::reset(). The pages
        // use two network managers, one for the API and one for pictures, and each keeps its own
        // connections to the test service.
        widgets.reset();
        ApiNetwork::manager().clearConnectionCache();
        NetworkImage::manager().clearConnectionCache();
        QCoreApplication::processEvents();
        Print::setSink({});
        ProviderSplash::setScreens({});
        AppRoot::reset();
        QCoreApplication::setApplicationVersion(QString());
    }

    ProviderSplash &provider() { return AppRoot::read<ProviderSplash>(); }

    // The provider as after a start-up run that read `file`.
    void readFile(const char *file)
    {
        // Lives for this call alone. Without a connection, initiate() can fill in the running
        // version and send nothing to the service, which the Continue test relies on when it
        // expects no requests.
        FakeConnectivity offline({ConnectionKind::none});
        provider().initiate(nullptr); // fills the running version; nothing is displayed
        // Replaces what start-up would have fetched: the text is parsed here and handed straight
        // to the provider.
        provider().readVersionFile(nlohmann::json::parse(file));
    }
    UpdatePage *open()
    {
        auto *page = new UpdatePage;
        widgets->stack()->pushAndRemoveAll(page);
        WidgetEnv::settle();
        return page;
    }
    // Several labels can share a name, and index picks among them in the order findChildren()
    // returns: for the version chips 0 is the running version and 1 the latest. An index past the
    // end gives a marker text, so a missing label fails the comparison instead of reading outside
    // the list.
    static QString textOf(QWidget *root, const char *name, int index = 0)
    {
        const auto labels = root->findChildren<QLabel *>(QLatin1String(name));
        return index < labels.size() ? labels[index]->text() : QStringLiteral("<missing>");
    }
    // Gives null when the page has no such button, which is how the tests tell a withheld Continue
    // from an offered one.
    static QAbstractButton *button(QWidget *root, const char *name)
    {
        return root->findChild<QAbstractButton *>(QLatin1String(name));
    }

    TestEnv env;
    std::unique_ptr<WidgetEnv> widgets;
};

// An optional update: 9.9.0 is above the running 1.0.0 and forceUpdate is false, so Continue is
// offered. The banner address is empty on purpose, to show that no banner widget is made for it.
const char *kFile = R"({"statusCode": 200, "latestAppVersion": "9.9.0", "forceUpdate": false,
    "updateNotice": "নতুন সংস্করণে ভোটার তালিকা দ্রুত লোড হয়।", "bannerImg": "",
    "whatsNew": ["ভোটার স্লিপে উন্নতি", "ফলাফলের মানচিত্র দ্রুত"]})";

// A required update with the optional keys left out altogether, so the page must also cope with
// their absence.
const char *kForced = R"({"statusCode": 200, "latestAppVersion": "9.9.0", "forceUpdate": true})";

} // namespace

TEST_F(UpdatePageTest, ShowsTheVersionsNoticeAndWhatsNew)
{
    env.startService();
    readFile(kFile);
    UpdatePage *page = open();
    EXPECT_EQ(textOf(page, "updateHeading"), QStringLiteral("New Update Available"));
    EXPECT_EQ(textOf(page, "versionChipLabel", 0), QStringLiteral("Current"));
    EXPECT_EQ(textOf(page, "versionChipValue", 0), QStringLiteral("1.0.0"));
    EXPECT_EQ(textOf(page, "versionChipLabel", 1), QStringLiteral("Latest"));
    EXPECT_EQ(textOf(page, "versionChipValue", 1), QStringLiteral("9.9.0"));
    EXPECT_EQ(textOf(page, "updateNotice"), QStringLiteral("নতুন সংস্করণে ভোটার তালিকা দ্রুত লোড হয়।"));
    EXPECT_EQ(textOf(page, "whatsNewHeading"), QStringLiteral("What's New"));
    EXPECT_EQ(textOf(page, "whatsNewItem", 0), QStringLiteral("ভোটার স্লিপে উন্নতি"));
    EXPECT_EQ(textOf(page, "whatsNewItem", 1), QStringLiteral("ফলাফলের মানচিত্র দ্রুত"));
    ASSERT_NE(button(page, "updateNowButton"), nullptr);
    EXPECT_EQ(button(page, "updateNowButton")->text(), QStringLiteral("Update Now"));
    EXPECT_EQ(button(page, "alternativeLinkButton")->text(), QStringLiteral("Alternative Link"));
    ASSERT_NE(button(page, "continueButton"), nullptr);
    EXPECT_EQ(button(page, "continueButton")->text(), QStringLiteral("Continue"));
    EXPECT_EQ(page->findChild<QWidget *>(QStringLiteral("requiredUpdateBox")), nullptr);
    EXPECT_EQ(page->findChild<QWidget *>(QStringLiteral("updateBanner")), nullptr); // empty address: no gap either
    // The notice and the list come from a downloaded file; as plain text, any markup in them is
    // shown as typed and not interpreted.
    for (QLabel *l : page->findChildren<QLabel *>())
        EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->text().toStdString();
}

TEST_F(UpdatePageTest, ARequiredUpdateOffersNoWayOn)
{
    env.startService();
    readFile(kForced);
    UpdatePage *page = open();
    EXPECT_EQ(button(page, "continueButton"), nullptr);
    ASSERT_NE(page->findChild<QWidget *>(QStringLiteral("requiredUpdateBox")), nullptr);
    EXPECT_EQ(textOf(page, "requiredUpdateText"), QStringLiteral("This update is required to continue using the app"));
    // The page must still offer the update itself when it takes away the way past it.
    ASSERT_NE(button(page, "updateNowButton"), nullptr);
}

TEST_F(UpdatePageTest, AbsentValuesShowTheirStandIns)
{
    env.startService();
    UpdatePage *page = open(); // nothing read, no running version
    // SetUp() gave the application version 1.0.0, yet the chip shows 0.0.0: the running version
    // reaches the page through initiate(), which this test never calls.
    EXPECT_EQ(textOf(page, "versionChipValue", 0), QStringLiteral("0.0.0"));
    EXPECT_EQ(textOf(page, "versionChipValue", 1), QStringLiteral("0.0.0"));
    EXPECT_EQ(textOf(page, "updateNotice"),
              QStringLiteral("A new version is available. Please update to continue enjoying the app."));
    // With no entries the whole section is left out, heading and box alike.
    EXPECT_EQ(page->findChild<QWidget *>(QStringLiteral("whatsNewHeading")), nullptr);
    EXPECT_EQ(page->findChild<QWidget *>(QStringLiteral("whatsNewBox")), nullptr);
}

TEST_F(UpdatePageTest, RebuildsWhenTheProviderNotifies)
{
    env.startService();
    UpdatePage *page = open();
    // The page is already open, so the new version can reach it only by a rebuild: the provider
    // takes the file, refresh() notifies, and the flush runs the rebuild.
    provider().readVersionFile(nlohmann::json::parse(kForced));
    provider().refresh();
    AfterFrame::flush();
    EXPECT_EQ(textOf(page, "versionChipValue", 1), QStringLiteral("9.9.0"));
    EXPECT_EQ(button(page, "continueButton"), nullptr);
    // The new content is on screen and the card is tall enough for it.
    WidgetEnv::settle();
    auto *heading = page->findChild<QLabel *>(QStringLiteral("updateHeading"));
    ASSERT_NE(heading, nullptr);
    EXPECT_TRUE(heading->isVisible());
    auto *box = page->findChild<QWidget *>(QStringLiteral("requiredUpdateBox"));
    ASSERT_NE(box, nullptr);
    auto *card = page->findChild<QWidget *>(QStringLiteral("updateCard"));
    EXPECT_TRUE(box->isVisible());
    // Maps the bottom edge of the box into the card's coordinates. A box 60 px high starting at y
    // = 500 in the card ends at 560, so the card must be at least 560 px high or the box would be
    // cut off.
    EXPECT_LE(box->mapTo(card, QPoint(0, box->height())).y(), card->height());
    EXPECT_GT(heading->height(), 0);
}

TEST_F(UpdatePageTest, DownloadLinksOpenThePackageAddresses)
{
    env.startService();
    readFile(kFile);
    UpdatePage *page = open();
    // Has to exist before the clicks, so that both addresses are recorded in the order of the
    // taps.
    RecordingUrlLauncher browser;
    QTest::mouseClick(button(page, "updateNowButton"), Qt::LeftButton);
    QTest::mouseClick(button(page, "alternativeLinkButton"), Qt::LeftButton);
    ASSERT_EQ(browser.launched.size(), 2u);
    EXPECT_EQ(browser.launched[0], QUrl(Settings::instance().appPackageUrl));
    EXPECT_EQ(browser.launched[1], QUrl(Settings::instance().appPackageAlternativeUrl));
}

TEST_F(UpdatePageTest, ContinueLeadsOnAsAfterTheSplash)
{
    TestService &service = env.startService();
    readFile(kFile);
    UpdatePage *page = open();
    QTest::mouseClick(button(page, "continueButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        QObject *top = widgets->stack()->top();
        return top && top->objectName() == QStringLiteral("SignIn");
    }));
    // The update page was replaced and not covered, so there is no way back to it from SignIn.
    EXPECT_EQ(widgets->stack()->size(), 1);
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(UpdatePageTest, BannerPictureOrErrorIcon)
{
    TestService &service = env.startService();
    // The service has the first picture and not the second, so one case ends in loaded and the
    // other in failed.
    const struct {
        std::string path;
        NetworkImage::State state;
    } cases[] = {
        {"/files/velmora/banner.png", NetworkImage::State::loaded},
        {"/files/velmora/missing.png", NetworkImage::State::failed},
    };
    for (const auto &c : cases) {
        // The first raw string ends with the opening quote of the address and the last one begins
        // with its closing quote, so the joined text is valid JSON with the address as the value
        // of bannerImg.
        const std::string file = R"({"statusCode": 200, "latestAppVersion": "9.9.0", "bannerImg": ")"
            + service.baseUrl() + c.path + R"("})";
        provider().readVersionFile(nlohmann::json::parse(file));
        // Each round opens a new page, which replaces the one from the round before.
        UpdatePage *page = open();
        auto *banner = page->findChild<NetworkImage *>(QStringLiteral("updateBanner"));
        ASSERT_NE(banner, nullptr) << c.path;
        // Loading ends in either outcome, so waiting for its end lets a wrong outcome fail at once
        // in the check below and not by running out of time.
        ASSERT_TRUE(waitUntil([&] { return banner->state() != NetworkImage::State::loading; })) << c.path;
        EXPECT_EQ(banner->state(), c.state) << c.path;
        // The height is the same in both cases: a picture that fails to load does not make the
        // page jump.
        EXPECT_EQ(banner->height(), 200);
        // The picture is a plain download: no credentials.
        EXPECT_EQ(service.requestsTo(c.path).back().header("Authorization"), "") << c.path;
    }
}
