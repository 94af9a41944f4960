// Renders the start-up screens (splash, update page, required update) offscreen and
// saves each as a PNG file. The local service runs in-process for the banner picture.
// Not part of the application.
#include "api/http.h"
#include "config/settings.h"
#include "platform/assets.h"
#include "platform/connectivity.h"
#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "provider/provider_splash.h"
#include "sample_users.h"
#include "service/hive_database.h"
#include "service/local_save.h"
#include "service/print.h"
#include "service/start_up.h"
#include "test_service.h"
#include "view/app_window.h"
#include "view/home.h"
#include "view/sign_in.h"
#include "view/my_app.h"
#include "view/onboarding/splash.h"
#include "view/onboarding/update_page.h"
#include "widget/material.h"
#include "widget/network_image.h"

#include "widget/navigator_view.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMovie>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>

namespace {

QDir g_out;

void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        AfterFrame::flush();
    }
}

void save(QWidget *w, const QString &name)
{
    pump(50);
    const QString path = g_out.filePath(name + QStringLiteral(".png"));
    if (!w->grab().save(path))
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

void shootUpdatePage(TestService &service, bool force, QSize size, const QString &name)
{
    service.options().updateAvailable = true;
    service.options().forceUpdate = force;
    // The file as the service sends it, read the way start-up reads it.
    ProviderSplash &splash = AppRoot::read<ProviderSplash>();
    httplib::Client client("127.0.0.1", service.port());
    auto res = client.Get("/files/velmora/version.json");
    if (!res)
        return;
    splash.readVersionFile(nlohmann::json::parse(res->body));
    AppWindow window(new UpdatePage);
    window.resize(size);
    window.show();
    auto *banner = window.findChild<NetworkImage *>();
    QElapsedTimer t;
    t.start();
    while (banner && banner->state() == NetworkImage::State::loading && t.elapsed() < 5000)
        pump(20);
    save(&window, name);
}

// Every fourth frame of the splash logo side by side.
void saveLogoFrames()
{
    QMovie movie(Assets::resourcePath(QStringLiteral("assets/logo/logo.gif")));
    movie.setCacheMode(QMovie::CacheAll);
    const int count = movie.frameCount();
    const int shown = (count + 3) / 4;
    QImage strip(shown * 150, 150, QImage::Format_RGB32);
    QPainter p(&strip);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < shown; ++i) {
        movie.jumpToFrame(i * 4);
        p.drawImage(QRect(i * 150, 0, 150, 150), movie.currentImage());
    }
    p.end();
    const QString path = g_out.filePath(QStringLiteral("logo_frames.png"));
    strip.save(path);
    std::printf("%s\n", qPrintable(path));
}

// Loads the session of the stored token as start-up does, for `context`.
bool loadSession(QObject *context = nullptr)
{
    std::optional<bool> loaded;
    AppRoot::read<ProviderAuth>().getUserInfo(context, [&](bool ok) { loaded = ok; });
    QElapsedTimer t;
    t.start();
    while (!loaded && t.elapsed() < 5000)
        pump(20);
    return loaded.value_or(false);
}

// Loads the session of a sample user from the local service, as start-up does online.
bool signInAs(const char *name)
{
    LocalSave::set(QStringLiteral("accessToken"), QString::fromStdString(sample::userByName(name)->token));
    const bool loaded = loadSession();
    pump(50);
    return loaded;
}

void shootHome(const char *user, const QString &name)
{
    if (!signInAs(user)) {
        std::fprintf(stderr, "could not load the session of %s\n", user);
        return;
    }
    for (const QSize size : {QSize(1280, 800), QSize(480, 800)}) {
        AppWindow window(new Home);
        window.resize(size);
        window.show();
        pump(400);
        save(&window, name + (size.width() < 540 ? QStringLiteral("_narrow") : QString()));
    }
}

// A worker's first start on a 1366 x 768 laptop (the window's client area under a task bar
// and a title bar): the home shell with the welcome bar naming them.
void shootWelcome(const char *user, const QString &name)
{
    LocalSave::set(QStringLiteral("accessToken"), QString::fromStdString(sample::userByName(user)->token));
    AppWindow window(new Home);
    window.resize(1366, 728 - 33);
    window.show();
    pump(200);
    loadSession(window.navigator()->currentPage());
    pump(400);
    save(&window, name);
}

void shootSignIn(bool online, const QString &name)
{
    for (const QSize size : {QSize(1280, 800), QSize(480, 800)}) {
        FakeConnectivity network({online ? ConnectionKind::wifi : ConnectionKind::none});
        AppRoot::read<ProviderSplash>().checkInternetStatus(nullptr);
        AppWindow window(new SignIn);
        window.resize(size);
        window.show();
        pump(400);
        save(&window, name + (size.width() < 540 ? QStringLiteral("_narrow") : QString()));
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toLocal8Bit());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    g_out = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screens"));
    QDir().mkpath(g_out.absolutePath());
    Assets::initialize();
    Material::installAppStyle();
    Print::setSink([](Print::Channel, const QString &) {});

    TestService service;
    service.start();
    QString error;
    Settings::setInstance(*Settings::fromJson(QByteArray::fromStdString(service.settingsJson()), &error));
    FakeConnectivity offline({ConnectionKind::none});
    StartUp::registerProviders();
    MyApp::installStartScreens();

    saveLogoFrames();
    {
        // Not on a screen stack, so its start-up run leads nowhere; the foot is filled by hand.
        Splash splash;
        splash.resize(1280, 800);
        splash.show();
        AppRoot::read<ProviderSplash>().loadAppNameVersionInfo();
        pump(700);
        save(&splash, QStringLiteral("splash"));
        splash.resize(420, 760);
        save(&splash, QStringLiteral("splash_narrow"));
    }
    shootUpdatePage(service, false, QSize(1280, 900), QStringLiteral("update_page"));
    shootUpdatePage(service, true, QSize(1280, 900), QStringLiteral("update_page_forced"));
    shootUpdatePage(service, false, QSize(420, 900), QStringLiteral("update_page_narrow"));

    // The session screens: sign-in (online and offline) and the home shell of a worker
    // (contributor) and of a visitor, wide and narrow.
    HiveDatabase::initialize();
    shootSignIn(true, QStringLiteral("sign_in"));
    shootSignIn(false, QStringLiteral("sign_in_offline"));
    {
        FakeConnectivity online({ConnectionKind::wifi});
        AppRoot::read<ProviderSplash>().checkInternetStatus(nullptr);
        shootHome("contributor", QStringLiteral("home_worker"));
        shootHome("visitor", QStringLiteral("home_visitor"));
        shootWelcome("contributor", QStringLiteral("welcome_1366x768"));
    }
    {
        // The contributor's next start finds no network: the session kept at the last one.
        FakeConnectivity offline({ConnectionKind::none});
        AppRoot::read<ProviderSplash>().checkInternetStatus(nullptr);
        if (!loadSession())
            std::fprintf(stderr, "the kept session did not open\n");
        AppWindow window(new Home);
        window.resize(1366, 768);
        window.show();
        pump(400);
        save(&window, QStringLiteral("home_worker_offline_1366x768"));
    }
    // A token pasted while the service does not answer: the sign-in screen says why.
    AppRoot::read<ProviderAuth>().accessTokenController().setText(QStringLiteral("pasted-token"));
    AppRoot::read<ProviderAuth>().setSignInNotice(NoReplyText::server);
    shootSignIn(true, QStringLiteral("sign_in_server_unreachable"));
    AppRoot::reset();
    HiveDatabase::closeForTests();
    service.stop();
    return 0;
}
