// Opens the result screens on the local service's sample data and saves what the
// window shows, tab by tab, wide and narrow. Not part of the application.
#include "config/settings.h"
#include "platform/assets.h"
#include "platform/connectivity.h"
#include "platform/paths.h"
#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "provider/provider_result.h"
#include "provider/provider_splash.h"
#include "provider/provider_whole_country_map.h"
#include "provider/start_up.h"
#include "service/map_cache.h"
#include "sample_users.h"
#include "service/alert_message.h"
#include "service/hive_database.h"
#include "service/print.h"
#include "service/local_save.h"
#include "service/navigation.h"
#include "service/text_controller.h"
#include "test_service.h"
#include "view/app_window.h"
#include "view/home.h"
#include "view/my_app.h"
#include "view/result/all_constituency_result.h"
#include "view/result/constituency_result.h"
#include "view/result/election_result.h"
#include "view/result/whole_country.h"
#include "widget/hyperlink.h"
#include "widget/list_tiles.h"
#include "widget/material.h"
#include "widget/result/result_list_tile.h"
#include "service/tab_controller.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <functional>

namespace {

// Set in main() before the first picture; save() builds each path from it.
QDir g_out;

// Runs the event loop until `done` holds (or a few seconds have passed), then lets
// animations finish.
void waitUntil(const std::function<bool()> &done, int settleMs = 700)
{
    // The limit is 15 s. Running into it is not reported, so a caller that depends on the
    // condition has to check it again afterwards.
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 15000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        AfterFrame::flush();
    }
    // This part always runs its full time, even when `done` held at once. Calls with a condition
    // that is simply true use it as a plain delay, for example 600 ms for a sheet to close.
    QElapsedTimer s;
    s.start();
    while (s.elapsed() < settleMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Looks the provider up on each call instead of keeping a reference, so it still works after
// AppRoot::reset() has replaced the state objects.
bool idle()
{
    return !AppRoot::read<ProviderResult>().isLoading();
}

void save(QWidget *window, const QString &name)
{
    // Handles events still pending, such as layout and repaint requests, before the window is
    // grabbed.
    QCoreApplication::processEvents();
    const QString path = g_out.filePath(name + QStringLiteral(".png"));
    // A picture that cannot be written is reported on stderr, and the run goes on with the next
    // one.
    if (!window->grab().save(path))
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

// Searches the whole tree below `root`, not just direct children, and gives null when there is no
// such widget.
template <class T>
T *find(QWidget *root)
{
    return root->findChild<T *>();
}

// Clicks the centre of the first ink overlay below the host, with a real mouse event, instead of
// calling a handler. A host without an overlay is left alone, silently.
void tap(QWidget *overlayHost)
{
    InkOverlay *overlay = overlayHost->findChild<InkOverlay *>();
    if (!overlay)
        return;
    QTest::mouseClick(overlay, Qt::LeftButton, {}, overlay->rect().center());
}

// A point inside the seat with this id, as the map's own hit test sees it.
std::optional<LatLng> pointInSeat(const ProviderWholeCountryMap &map, const QString &id)
{
    for (const GeoFeatureModel &f : map.features) {
        if (f.id() != id)
            continue;
        // Tries a grid of 39 x 39 points inside the seat's bounding box, leaving out its edges.
        // With latitudes from 23.0 to 24.0, i = 1 gives 23.025 and i = 39 gives 23.975. The centre
        // alone would not do, since a curved or split seat may not cover it.
        const LatLngBounds b = calculateBounds({f});
        for (int i = 1; i < 40; ++i)
            for (int j = 1; j < 40; ++j) {
                const LatLng p{b.southWest.latitude + (b.northEast.latitude - b.southWest.latitude) * i / 40.0,
                               b.southWest.longitude + (b.northEast.longitude - b.southWest.longitude) * j / 40.0};
                // The box also covers parts of neighbouring seats, so a hit counts only when it
                // carries the wanted id.
                if (const GeoFeatureModel *hit = map.findConstituencyAtPoint(p); hit && hit->id() == id)
                    return p;
            }
    }
    // Reached for an unknown id, or for a seat so thin that the grid misses it. Callers then leave
    // out that seat's pictures.
    return std::nullopt;
}

// Walks one window through the tabs in a fixed order, where each step starts from what the last
// one left on screen. Sheets and pushed screens are therefore closed before the next step.
void run(const QString &prefix, QSize size)
{
    auto *screen = new ElectionResult;
    AppWindow window(screen);
    window.resize(size);
    window.show();
    waitUntil(idle);
    save(&window, prefix + QStringLiteral("_1_whole_country"));

    // Seat 54 chosen on the map, then the map back to all seats.
    ProviderWholeCountryMap &map = AppRoot::read<ProviderWholeCountryMap>();
    if (const auto point = pointInSeat(map, QStringLiteral("54"))) {
        map.handleMapTap(*point, screen);
        waitUntil([] { return !AppRoot::read<ProviderResult>().loadingCenters(); }, 900);
        save(&window, prefix + QStringLiteral("_1b_whole_country_seat_54"));
        // Clears the seat chosen above, so that the following tabs are not pictured with it still
        // selected on the map.
        map.resetMap();
        waitUntil([] { return true; }, 300);
    }

    screen->tabController()->setIndex(1);
    waitUntil(idle, 900);
    save(&window, prefix + QStringLiteral("_2_my_seat"));

    // The details sheet of the seat's first upazila (with the totals tiles) and a centre.
    auto tiles = screen->findChildren<ResultListTile *>();
    // Stops at the first matching tile, since a second tap would land while the details sheet is
    // already opening.
    for (ResultListTile *tile : tiles) {
        if (!tile->isCenter()) {
            if (tile->result().fileName == QStringLiteral("উপজেলা")) {
                tap(tile);
                break;
            }
        }
    }
    waitUntil([] { return true; }, 900);
    save(&window, prefix + QStringLiteral("_3_details_upazila"));
    // Closes the sheet before the centre's tile is tapped.
    routeBack(screen);
    waitUntil([] { return true; }, 600);
    // Looks the tiles up again instead of using the earlier list, whose pointers might no longer
    // be valid after the sheet has come and gone.
    for (ResultListTile *tile : screen->findChildren<ResultListTile *>()) {
        if (tile->isCenter()) {
            tap(tile);
            break;
        }
    }
    waitUntil([] { return true; }, 900);
    save(&window, prefix + QStringLiteral("_4_details_centre"));
    routeBack(screen);
    waitUntil([] { return true; }, 600);

    screen->tabController()->setIndex(2);
    waitUntil(idle);
    save(&window, prefix + QStringLiteral("_5_all_seats"));
    auto *all = find<AllConstituencyResult>(screen);
    // The field's text and the search are set separately: the first is what the picture shows, the
    // second is the explicit call that filters. Clearing the search below uses the same pair.
    all->searchController()->setText(QStringLiteral("dhaka"));
    AppRoot::read<ProviderResult>().searchConstituency(QStringLiteral("dhaka"));
    // 20 is the number of cards this search should leave in the sample data, and 300 further down
    // is the full list. If the data changes, the wait runs its full 15 s and the picture is taken
    // anyway.
    waitUntil([all] { return all->cards().size() == 20; });
    save(&window, prefix + QStringLiteral("_6_all_seats_dhaka"));
    all->searchController()->setText(QString());
    AppRoot::read<ProviderResult>().searchConstituency(QString());
    waitUntil([all] { return all->cards().size() == 300; });

    // Seat 054 on its own screen.
    BasicListTile *seat = nullptr;
    // Compares with the label as shown, padded to three digits, whereas the map's id for the same
    // seat is "54".
    for (BasicListTile *card : all->cards())
        if (card->avatarLabel()->text() == QStringLiteral("054"))
            seat = card;
    // Ends the run for this size without pictures 7 to 9; the tool itself goes on.
    if (!seat)
        return;
    tap(seat);
    ConstituencyResult *seatScreen = nullptr;
    // The seat's screen appears some time after the tap, so each poll searches for it again and
    // stores it through the captured reference. It is still null after the wait if it never
    // appeared.
    waitUntil([&] {
        seatScreen = window.findChild<ConstituencyResult *>();
        return seatScreen && idle();
    }, 900);
    if (!seatScreen)
        return;
    save(&window, prefix + QStringLiteral("_7_seat_constituency"));
    seatScreen->tabController()->setIndex(1);
    waitUntil([] { return true; }, 600);
    save(&window, prefix + QStringLiteral("_8_seat_upazila"));
    seatScreen->tabController()->setIndex(2);
    waitUntil([] { return true; }, 600);
    save(&window, prefix + QStringLiteral("_9_seat_centre"));
    routeBack(seatScreen);
    waitUntil([] { return true; }, 600);
}

// The results screen while its seats load, then started while the service is down (on a
// laptop screen the failure, narrow the results of that earlier load), and once its button
// has loaded the results.
void shootServiceDown(TestService &service)
{
    {
        // The seats on their way: the map and column with empty tiles of their own height.
        service.setFailure("/api/result/", TestService::Failure::SlowHeaders, 1500);
        // The picture is taken after about 600 ms, while the headers are held back for 1500 ms.
        auto *screen = new ElectionResult;
        AppWindow window(screen);
        window.resize(1366, 768);
        window.show();
        waitUntil([] { return true; }, 600);
        save(&window, QStringLiteral("laptop_0_loading"));
        service.clearFailures();
        // Lets the slow load finish before the window goes, so that its results are in the shared
        // state for the failure shots.
        waitUntil(idle, 300);
    }
    for (const QSize size : {QSize(1366, 768), QSize(480, 800)}) {
        const QString prefix = size.width() < 540 ? QStringLiteral("narrow") : QStringLiteral("laptop");
        // Set before the screen is created, so that its very first load already fails.
        service.setFailure("/api/result/", TestService::Failure::Unavailable);
        auto *screen = new ElectionResult;
        AppWindow window(screen);
        window.resize(size);
        window.show();
        auto *page = find<WholeCountry>(screen);
        waitUntil([page] { return page && page->showsFailure(); }, 900);
        save(&window, prefix + QStringLiteral("_0_service_down_alert"));
        // The first picture has the alert on top; closing it gives a second one of the page
        // beneath.
        AlertMessage::close(screen);
        waitUntil([] { return true; }, 600);
        save(&window, prefix + QStringLiteral("_0_service_down"));
        // Must come before retry(), or the new attempt would fail as well.
        service.clearFailures();
        page->retry();
        // idle() speaks only for the results. The map's geometry loads under a flag of its own,
        // and the list has to have rows, so all three are awaited before the picture.
        waitUntil([page] { return idle() && !AppRoot::read<ProviderWholeCountryMap>().isLoadingGeometry && !page->filteredResults().isEmpty(); }, 900);
        save(&window, prefix + QStringLiteral("_0_service_back"));
    }
}

// The home shell of a worker whose seat is 157, on its results entry.
void shootHome()
{
    for (const QSize size : {QSize(1280, 800), QSize(480, 800)}) {
        AppWindow window(new Home);
        window.resize(size);
        window.show();
        waitUntil(idle, 900);
        save(&window, (size.width() < 540 ? QStringLiteral("narrow") : QStringLiteral("wide")) +
                          QStringLiteral("_0_home_results"));
    }
}

// The whole-country tab as a run first shows it, at the usual window sizes (each in a
// fresh set of state objects: the first view is once a run; 909 x 512 is a 1366 x 768
// screen at 150 % scaling), and at 800 wide with a seat chosen (its centre table) and with
// a seat whose load fails.
void shootFirstViews(TestService &service)
{
    for (const QSize size : {QSize(1366, 768), QSize(1280, 735), QSize(909, 512), QSize(800, 600), QSize(480, 800)}) {
        // The order matters: the old state objects go, new ones are registered, and only then is a
        // screen built that reads them. References taken from AppRoot before the reset must not be
        // used after it.
        AppRoot::reset();
        StartUp::registerProviders();
        auto *screen = new ElectionResult;
        AppWindow window(screen);
        window.resize(size);
        window.show();
        auto *page = find<WholeCountry>(screen);
        waitUntil([page] { return idle() && page && !page->filteredResults().isEmpty(); }, 900);
        const QString name = QStringLiteral("first_view_%1x%2").arg(size.width()).arg(size.height());
        save(&window, name);
        // Only the 800 x 600 window goes on to the two pictures with a seat.
        if (size.width() != 800)
            continue;
        ProviderWholeCountryMap &map = AppRoot::read<ProviderWholeCountryMap>();
        if (const auto point = pointInSeat(map, QStringLiteral("54"))) {
            map.handleMapTap(*point, screen);
            waitUntil([] { return !AppRoot::read<ProviderResult>().loadingCenters(); }, 900);
            save(&window, name + QStringLiteral("_seat_54"));
        }
        if (const auto point = pointInSeat(map, QStringLiteral("12"))) {
            // Set only after seat 54 has loaded, and for the constituency path alone, so just the
            // load of seat 12 fails.
            service.setFailure("/api/result/constituency/", TestService::Failure::Unavailable);
            map.handleMapTap(*point, screen);
            waitUntil([] { return !AppRoot::read<ProviderResult>().loadingCenters(); }, 900);
            // The failed load puts up an alert; it is closed so that the picture shows the tab
            // itself.
            AlertMessage::close(screen);
            waitUntil([] { return true; }, 600);
            save(&window, name + QStringLiteral("_seat_failed"));
            // The 480 x 800 window still follows in this loop and needs a service that answers.
            service.clearFailures();
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before QApplication is created, which picks its platform plugin then. A
    // platform given by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A throwaway home folder, so that stored data does not mix with the user's own. It is
    // declared before the application object and so is removed after that object is gone.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toLocal8Bit());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    g_out = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("result_gallery"));
    g_out.mkpath(QStringLiteral("."));
    Assets::initialize();
    Material::installAppStyle();
    // Swallows the app's own log output, which leaves the picture paths on stdout.
    Print::setSink([](Print::Channel, const QString &) {});

    TestService service;
    service.start();
    QString error;
    // The settings come from the service that was just started, so that the app talks to it. They
    // are installed before the storage, the providers and the first request.
    const auto settings = Settings::fromJson(QByteArray::fromStdString(service.settingsJson()), &error);
    if (!settings) {
        std::fprintf(stderr, "settings: %s\n", qPrintable(error));
        return 1;
    }
    Settings::setInstance(*settings);
    HiveDatabase::initialize();
    MapCache::initMapCache();
    FakeConnectivity online({ConnectionKind::wifi});
    StartUp::registerProviders();
    MyApp::installStartScreens();
    AppRoot::read<ProviderSplash>().checkInternetStatus(nullptr);

    // The session of a sample worker, loaded from the local service as start-up does.
    LocalSave::set(QStringLiteral("accessToken"), QString::fromStdString(sample::userByName("contributor")->token));
    // Written by the callback through a reference. If the answer is false, the wait below runs its
    // full 15 s before the check reports the failure.
    bool loaded = false;
    AppRoot::read<ProviderAuth>().getUserInfo(nullptr, [&](bool ok) { loaded = ok; });
    waitUntil([&] { return loaded; }, 100);
    // A worker without a seat (id 0) is refused too, since the gallery pictures the worker's own
    // seat.
    if (!loaded || AppRoot::read<ProviderAuth>().constituencyId() == 0) {
        std::fprintf(stderr, "could not load the sample worker's session\n");
        return 1;
    }

    // The order counts: the first block of shootServiceDown() leaves results in the shared state
    // for its later shots, and shootFirstViews() comes last because it throws the state objects
    // away, the loaded session among them.
    shootServiceDown(service);
    shootHome();
    run(QStringLiteral("wide"), QSize(1280, 800));
    run(QStringLiteral("narrow"), QSize(480, 800));
    shootFirstViews(service);
    // Takes things down in the reverse of their use: state objects first, then the storage, then
    // the service.
    AppRoot::reset();
    HiveDatabase::closeForTests();
    service.stop();
    return 0;
}
