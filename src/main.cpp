#include "api/http.h"
#include "config/settings.h"
#include "platform/assets.h"
#include "platform/connectivity.h"
#include "platform/credential_store.h"
#include "platform/heap_release.h"
#include "platform/paths.h"
#include "platform/single_instance.h"
#include "platform/window_placement.h"
#include "provider/start_up.h"
#include "service/print.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "service/local_save.h"
#include "view/app_window.h"
#include "view/development_open.h"
#include "view/home.h"
#include "view/overview_map/overview_map.h"
#include "widget/navigator_view.h"
#include "view/my_app.h"
#include "widget/material.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <cstdio>

namespace {

bool hasDisplay()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// What a worker reads first when the program cannot start; the technical detail follows
// on the next lines.
const QString kAlreadyRunning = QStringLiteral("Velmora আগে থেকেই চালু আছে, কিন্তু তার উইন্ডো সামনে আনা যায়নি।");
const QString kFolderNotWritable = QStringLiteral("Velmora তার ফোল্ডারে কিছু লিখতে পারছে না।");

// A start-up step failed: the reason goes to standard error and, when there is a
// display, into a dialog; the process ends non-zero.
int fail(const QString &message)
{
    std::fprintf(stderr, "velmora: %s\n", qPrintable(message));
    if (hasDisplay())
        QMessageBox::critical(nullptr, QStringLiteral("Velmora"), message);
    return 1;
}

// Stores `token` when a paste would be taken (the service answers, or its session is kept
// here); otherwise it waits in the sign-in field with the sign-in screen's notice.
void takeDevelopmentToken(const QString &token)
{
    ProviderAuth &auth = AppRoot::read<ProviderAuth>();
    QEventLoop wait;
    bool acceptable = false;
    auth.checkToken(token, [&](bool ok) {
        acceptable = ok;
        wait.quit();
    });
    wait.exec();
    if (acceptable) {
        LocalSave::set(QStringLiteral("accessToken"), token);
        return;
    }
    auth.accessTokenController().setText(token);
    auth.setSignInNotice(NoReplyText::server);
}

} // namespace

int main(int argc, char **argv)
{
    // Before anything starts a thread: the allocator's arenas are capped from the first one.
    HeapRelease::install();
    // 1. The application and its platform binding.
    QApplication app(argc, argv);
    // No organisation name: the config and data folders are one "Velmora" folder each.
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));

    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption screenshot(QStringLiteral("screenshot"), QStringLiteral("Save what the window shows to FILE and quit."),
                                  QStringLiteral("FILE"));
    parser.addOption(screenshot);
    // A development run (scripts/run, the process tests) says so here, where no setting of
    // the environment can say it for a normal start: only then is VELMORA_OPEN followed,
    // which opens a centre's list past the rules of the signed-in user (a visitor's
    // refusal) and makes the centre's file for any id.
    QCommandLineOption development(QStringLiteral("development"), QStringLiteral("A development run."));
    development.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(development);
    parser.process(app);
    QString developmentOpen;
    if (const QString open = qEnvironmentVariable("VELMORA_OPEN").trimmed(); !open.isEmpty()) {
        if (parser.isSet(development))
            developmentOpen = open;
        else
            Print::throttled(QStringLiteral("VELMORA_OPEN is followed only in a development run; ignored"));
    }

    // A development run (scripts/run) keeps every file of its own, the token included,
    // below one folder, so it never touches the user's real Velmora folders or keyring.
    if (const QString root = qEnvironmentVariable("VELMORA_DATA_ROOT"); !root.isEmpty()) {
        Paths::setRoot(root);
        CredentialStore::setInstance(CredentialStore::createFileFallback(CredentialStore::fallbackPath()));
    }

    for (const QString &problem : Paths::moveEarlierFolders())
        Print::throttled(QStringLiteral("Moving the earlier folders: ") + problem);

    QString error;
    const auto settings = Settings::fromFile(Settings::defaultPath(), &error);
    if (!settings)
        return fail(error);
    Settings::setInstance(*settings);

    if (const auto problem = Paths::firstUnwritableFolder())
        return fail(kFolderNotWritable + QLatin1Char('\n') + problem->path + QLatin1Char('\n') + problem->detail);

    // A second start brings the running window forward and ends; the running one holds
    // the data box, so only when it does not answer does this start go on (and, finding
    // the box locked, stop with a message).
    const QString instanceName = SingleInstance::serverName(Paths::documents());
    QString raiseError;
    if (SingleInstance::askRunningToRaise(instanceName, 3000, &raiseError))
        return 0;

    std::unique_ptr<AppWindow> window;
    try {
        Assets::initialize();
        Material::installAppStyle();
        Connectivity::installPlatformMonitor();
        // 2.-5. Identity service, "app_started", the key-value box, the tile cache.
        StartUp::initialConfiguration();
        // 6., 7. The state objects at the root and the window on the splash.
        window = MyApp::build();
        // Development runs (scripts/run --user NAME) sign in as a sample user of the local
        // service: the token is taken as a pasted one would be, before the splash reads it.
        // A normal start leaves it alone: it would hold start-up on the service and replace
        // the worker's stored token. The token itself is never logged.
        if (const QString devToken = qEnvironmentVariable("VELMORA_ACCESS_TOKEN").trimmed(); !devToken.isEmpty()) {
            if (parser.isSet(development))
                takeDevelopmentToken(devToken);
            else
                Print::throttled(QStringLiteral("VELMORA_ACCESS_TOKEN is taken only in a development run; ignored"));
        }
        if (!developmentOpen.isEmpty())
            DevelopmentOpen::install(*window, developmentOpen);
    } catch (const StartUpError &e) {
        const QString detail = QStringLiteral("start-up failed while ") + QString::fromUtf8(e.what());
        if (detail.contains(QLatin1String("locked by another process")))
            return fail(kAlreadyRunning + QLatin1Char('\n') + detail + QLatin1Char('\n') + raiseError);
        return fail(detail);
    } catch (const std::exception &e) {
        return fail(QStringLiteral("start-up failed: ") + QString::fromUtf8(e.what()));
    }
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), WindowPlacement::preferredSize);
    window->setGeometry(WindowPlacement::initialGeometry(available, WindowPlacement::preferredSize,
                                                         WindowPlacement::frameAllowance, window->minimumSize()));
    window->show();

    SingleInstance instance;
    QObject::connect(&instance, &SingleInstance::raiseRequested, window.get(), [w = window.get()] {
        if (w->isMinimized())
            w->showNormal();
        w->raise();
        w->activateWindow();
        Print::throttled(QStringLiteral("Another start asked for the window: raised"));
    });
    if (QString listenError; !instance.listen(instanceName, &listenError))
        Print::throttled(QStringLiteral("A later start cannot reach this one: ") + listenError);

    if (parser.isSet(screenshot)) {
        const QString file = parser.value(screenshot);
        // A screen opened through VELMORA_OPEN comes after home and loads after that: it
        // gets more time before the picture.
        const int delayMs = developmentOpen.isEmpty() ? 1500 : 3500;
        QTimer::singleShot(delayMs, window.get(), [w = window.get(), file, developmentOpen] {
            const bool ok = w->grab().save(file);
            // What was on display, for the scripts and tests that take the picture.
            if (QWidget *page = w->navigator()->currentPage()) {
                std::printf("screen: %s\n", page->metaObject()->className());
                if (!developmentOpen.isEmpty())
                    for (const QString &line : DevelopmentOpen::describe(page))
                        std::printf("%s\n", qPrintable(line));
            }
            for (const QLabel *bar : w->findChildren<QLabel *>(QStringLiteral("snackBarText")))
                if (bar->isVisible())
                    std::printf("snack bar: %s\n", qPrintable(bar->text()));
            const ProviderAuth &auth = AppRoot::read<ProviderAuth>();
            if (const auto areas = auth.contributors())
                std::printf("contributor areas: %d\n", int(areas->size()));
            if (!auth.userName().isEmpty())
                std::printf("user: %s (%s)\n", qPrintable(auth.userName()), qPrintable(auth.role().join(u',')));
            if (const auto &notice = auth.signInNotice())
                std::printf("sign-in notice: %s\n", qPrintable(*notice));
            if (const auto *home = qobject_cast<Home *>(w->navigator()->currentPage())) {
                QStringList entries;
                for (const MainMenuModel &entry : home->menu())
                    entries.append(entry.title);
                std::printf("menu: %s\n", qPrintable(entries.join(QStringLiteral(", "))));
            }
            if (const auto *overview = w->findChild<OverviewMap *>())
                std::printf("overview: %s%s\n", qPrintable(overview->bodyKind()),
                            overview->failureBar()->isVisibleTo(overview) ? " under the kept-tree note" : "");
            std::fflush(stdout);
            QApplication::exit(ok ? 0 : 1);
        });
    }
    return app.exec();
}
