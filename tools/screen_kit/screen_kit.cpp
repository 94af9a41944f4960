/*
 * Sets up a headless run of the app and turns widgets into PNG files. Session does the set-up in
 * its constructor and undoes it in its destructor, so it has to exist before any widget and
 * outlive them all. pump() drives the event loop by hand, as no exec() runs; waitFor() and save()
 * build on it. Pictures end in saveImage(), which takes its folder from out(), filled in by
 * Session.
 */
#include "screen_kit.h"

#include "config/settings.h"
#include "platform/assets.h"
#include "platform/paths.h"
#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "provider/provider_splash.h"
#include "service/hive_database.h"
#include "service/print.h"
#include "widget/map/map_view.h"
#include "widget/material.h"

#include <QElapsedTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace screen_kit {
namespace {

// Runs before QApplication exists: the platform and the home folder are read at its start.
bool prepareEnvironment(const QTemporaryDir &home)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toLocal8Bit());
    // The result carries no news; it lets the call stand in Session's initializer list, ahead of
    // the application member.
    return true;
}

} // namespace

QDir &out()
{
    static QDir dir;
    return dir;
}

void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Without a running exec(), processEvents() cannot be relied on to carry out
        // deleteLater(), so those deletions are sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AfterFrame::flush();
    }
}

void waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    // Lets work just requested get started before `done` is first asked.
    pump(30);
    while (!done() && t.elapsed() < ms)
        pump(20);
}

void saveImage(const QImage &image, const QString &name)
{
    const QString path = out().filePath(name + QStringLiteral(".png"));
    if (!image.save(path))
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    else
        std::printf("%s  %dx%d\n", qPrintable(path), image.width(), image.height());
}

void save(QWidget *w, const QString &name, int settleMs)
{
    if (settleMs > 0)
        pump(settleMs);
    // Maps draw their layers on a worker: the picture waits for the render under way.
    QList<MapView *> maps = w->findChildren<MapView *>();
    // findChildren() leaves out the widget itself, which may be a map too.
    if (auto *map = qobject_cast<MapView *>(w))
        maps.append(map);
    for (MapView *map : std::as_const(maps))
        map->waitForFrame();
    saveImage(w->grab().toImage(), name);
}

Session::Session(int &argc, char **argv, Options options)
    : m_environment(prepareEnvironment(m_home)),
      m_app(argc, argv)
{
    // Read after QApplication has removed the options it knows from argv, so argv[1] is the tool's
    // own argument.
    out() = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : options.defaultFolder);
    QDir().mkpath(out().absolutePath());
    Assets::initialize();
    Material::installAppStyle();
    Print::setSink([](Print::Channel, const QString &) {});
    // Comes before the storage is opened, so that it lands in the throwaway home.
    Paths::setRoot(m_home.path());
    HiveDatabase::initialize();
    if (options.registerProviders) {
        AppRoot::registerProvider<ProviderSplash>();
        AppRoot::registerProvider<ProviderAuth>();
    }
    m_service.start();
    QString error;
    const auto settings = Settings::fromJson(QByteArray::fromStdString(m_service.settingsJson()), &error);
    if (!settings) {
        std::fprintf(stderr, "settings: %s\n", qPrintable(error));
        std::exit(1);
    }
    Settings::setInstance(*settings);
}

Session::~Session()
{
    // Closes the storage while the temporary home still exists; that member is destroyed last.
    HiveDatabase::closeForTests();
    m_service.stop();
}

} // namespace screen_kit
