// Renders the voter-list area chooser offscreen and saves PNG files: the loading view,
// the chooser with all eight rows chosen (wide and narrow, scrolled to the end and
// whole), the my-voter-area tab, and the tab with the service stopped (the stored tree;
// nothing stored). The local service runs in-process. Not part of the
// application.
#include "config/settings.h"
#include "database/center_database_factory.h"
#include "platform/assets.h"
#include "platform/paths.h"
#include "provider/after_frame.h"
#include "service/alert_message.h"
#include "service/hive_database.h"
#include "service/print.h"
#include "screen_kit.h"
#include "test_service.h"
#include "view/app_window.h"
#include "view/voter_list/voter_list_parent.h"
#include "widget/material.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cstdio>

namespace {

using screen_kit::pump;

using Row = VoterListParentState::Row;
void save(QWidget *w, const QString &name)
{
    screen_kit::save(w, name, 80);
}

void choose(VoterListParent &screen, Row row, const QString &label)
{
    for (const auto &r : screen.state().chipRows())
        if (r.row == row)
            for (const nlohmann::json &item : r.items)
                if (item.value("nameBn", std::string()) == label.toStdString()) {
                    screen.state().choose(row, item);
                    pump(60);
                    return;
                }
    std::fprintf(stderr, "no chip %s\n", qPrintable(label));
}

VoterListParent::Session session()
{
    return {.isInternetAvailable = [] { return true; },
            .allowVoterListPublic = [] { return true; },
            .isOnlyVisitor = [] { return false; },
            .contributors =
                [] {
                    return std::optional(nlohmann::json::parse(
                        R"([{"areaCode": "NK-157-05", "centerIds": [5012, 5013]},
                            {"areaCode": "GZ-195-47", "centerIds": [6101]},
                            {"areaCode": "BG-041-01", "centerIds": [7041, 7042]}])"));
                },
            .sessionNotifier = nullptr};
}

void shoot(QSize size, const QString &suffix, bool withExtras)
{
    auto *screen = new VoterListParent(session());
    AppWindow window(screen);
    window.resize(size);
    window.show();
    QElapsedTimer t;
    t.start();
    bool shotLoading = !withExtras;
    while (screen->state().isLoading() && t.elapsed() < 10000) {
        if (!shotLoading && t.elapsed() > 200) {
            save(&window, QStringLiteral("voter_list_loading"));
            shotLoading = true;
        }
        pump(5);
    }
    pump(100);
    choose(*screen, Row::division, QStringLiteral("ময়মনসিংহ"));
    choose(*screen, Row::district, QStringLiteral("নেত্রকোণা"));
    choose(*screen, Row::constituency, QStringLiteral("নেত্রকোণা-১"));
    choose(*screen, Row::upazilla, QStringLiteral("দুর্গাপুর"));
    choose(*screen, Row::type, VoterListParentState::typeCity);
    choose(*screen, Row::cityOrUnion, QStringLiteral("দুর্গাপুর পৌরসভা"));
    choose(*screen, Row::unionUnderCity, QStringLiteral("দুর্গাপুর পৌরসভা"));
    choose(*screen, Row::ward, QStringLiteral("ওয়ার্ড নং ১"));
    // The saved mark on one centre.
    CenterDatabaseFactory::instance().openDatabaseForCenter(QStringLiteral("5062"));
    screen->state().getCenters();
    pump(600); // the scroll to the end of the union's choice
    // Choosing a ward does not scroll; a user scrolls down to the centres.
    auto *scroll = screen->findChild<QScrollArea *>(QStringLiteral("chooserScroll"));
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    save(&window, QStringLiteral("voter_list_chooser_") + suffix);

    // The whole list, as tall as its content.
    scroll->verticalScrollBar()->setValue(0);
    const int extra = scroll->widget()->height() - scroll->viewport()->height();
    if (extra > 0) {
        window.resize(size.width(), size.height() + extra);
        pump(200);
        save(&window, QStringLiteral("voter_list_chooser_") + suffix + QStringLiteral("_whole"));
        window.resize(size);
    }
    if (withExtras) {
        screen->setCurrentTab(1);
        save(&window, QStringLiteral("voter_list_my_area_") + suffix);
    }
}

// The service stopped while the network is up, at 1366 x 768: the stored tree (as
// offline), then with nothing stored the failure with its retry.
void shootServiceDown(TestService &service)
{
    service.stop();
    for (const bool stored : {true, false}) {
        if (!stored)
            HiveDatabase::set(VoterListParentState::lookupBoxKey, nlohmann::json::array());
        auto *screen = new VoterListParent(session());
        AppWindow window(screen);
        window.resize(1366, 768);
        window.show();
        QElapsedTimer t;
        t.start();
        pump(50);
        while (screen->state().isLoading() && t.elapsed() < 10000)
            pump(5);
        pump(300);
        // The download's alert read and dismissed, as a worker does.
        AlertMessage::close(screen);
        pump(600);
        if (stored)
            choose(*screen, Row::division, QStringLiteral("ময়মনসিংহ"));
        pump(600);
        save(&window, stored ? QStringLiteral("voter_list_service_down_stored")
                             : QStringLiteral("voter_list_service_down_nothing_stored"));
    }
}

} // namespace

int main(int argc, char **argv)
{
    // The shared app bar reads the session (the admin entry), so the state objects are registered.
    screen_kit::Session session(argc, argv, {QStringLiteral("screens"), true});
    TestService &service = session.service();
    // Slow the tree down a little so the loading view can be caught.
    service.setFailure("/api/data/object/lookup", TestService::Failure::SlowBody, 400);

    shoot(QSize(1280, 800), QStringLiteral("wide"), true);
    service.clearFailures();
    shoot(QSize(480, 800), QStringLiteral("narrow"), true);
    shootServiceDown(service);
    CenterDatabaseFactory::instance().closeAll();
    return 0;
}
