#include "config/settings.h"
#include "platform/assets.h"
#include "platform/connectivity.h"
#include "service/local_save.h"
#include "service/start_up.h"
#include "view/app_window.h"
#include "view/my_app.h"
#include "widget/material.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>

namespace {

bool hasDisplay()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// A start-up step failed: the reason goes to standard error and, when there is a
// display, into a dialog; the process ends non-zero.
int fail(const QString &message)
{
    std::fprintf(stderr, "velmora: %s\n", qPrintable(message));
    if (hasDisplay())
        QMessageBox::critical(nullptr, QStringLiteral("Velmora"), message);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    // 1. The application and its platform binding.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    QApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));

    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption screenshot(QStringLiteral("screenshot"), QStringLiteral("Save what the window shows to FILE and quit."),
                                  QStringLiteral("FILE"));
    parser.addOption(screenshot);
    parser.process(app);

    QString error;
    const auto settings = Settings::fromFile(Settings::defaultPath(), &error);
    if (!settings)
        return fail(error);
    Settings::setInstance(*settings);

    std::unique_ptr<AppWindow> window;
    try {
        Assets::initialize();
        Material::installAppStyle();
        Connectivity::installPlatformMonitor();
        // 2.-5. Identity service, "app_started", the key-value box, the tile cache.
        StartUp::initialConfiguration();
        // Development runs (scripts/run --user NAME) sign in as a sample user of the local
        // service: the token is stored as a pasted one would be.
        const QString devToken = qEnvironmentVariable("VELMORA_ACCESS_TOKEN");
        if (!devToken.trimmed().isEmpty())
            LocalSave::set(QStringLiteral("accessToken"), devToken.trimmed());
        // 6., 7. The state objects at the root and the window on the splash.
        window = MyApp::build();
    } catch (const StartUpError &e) {
        return fail(QStringLiteral("start-up failed while ") + QString::fromUtf8(e.what()));
    } catch (const std::exception &e) {
        return fail(QStringLiteral("start-up failed: ") + QString::fromUtf8(e.what()));
    }
    window->resize(1280, 800);
    window->show();

    if (parser.isSet(screenshot)) {
        const QString file = parser.value(screenshot);
        QTimer::singleShot(1500, window.get(), [w = window.get(), file] {
            const bool ok = w->grab().save(file);
            QApplication::exit(ok ? 0 : 1);
        });
    }
    return app.exec();
}
