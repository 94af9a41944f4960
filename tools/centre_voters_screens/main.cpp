// Renders the voter list of one centre offscreen and saves PNG files: the loading view
// while the large centre downloads and imports, the loaded list (wide and narrow), and
// the list mid-search (plain and wide, ranked and narrow, advanced), a refresh answered by
// an empty roll (the stored list kept, wide and narrow), and the error view of a centre
// whose download failed (also wide, the service not answering). The local service runs in-process.
// Not part of the application.
#include "config/settings.h"
#include "database/center_database_factory.h"
#include "platform/assets.h"
#include "platform/paths.h"
#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "provider/provider_splash.h"
#include "service/alert_message.h"
#include "service/hive_database.h"
#include "service/print.h"
#include "screen_kit.h"
#include "test_service.h"
#include "view/app_window.h"
#include "view/voter_list/voter_list_child.h"
#include "view/voter_list/voter_list_view.h"
#include "view/voter_list/voter_search_panel.h"
#include "widget/theme_text_field.h"
#include "widget/material.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cstdio>

namespace {

using screen_kit::pump;
using screen_kit::save;

// Types `text` into the search field a letter at a time and waits for the search.
void type(VoterListChild *screen, const QString &text)
{
    screen->listView()->panel()->searchField()->editor()->setFocus();
    for (qsizetype n = 1; n <= text.size(); ++n) {
        screen->search().searchField()->setText(text.left(n));
        pump(40);
    }
    pump(500);
    QElapsedTimer t;
    t.start();
    while (screen->search().isSearching() && t.elapsed() < 5000)
        pump(20);
    pump(100);
}

VoterListChild *open(qint64 id, const char *name)
{
    auto *screen = new VoterListChild(Center{id, QString::fromUtf8(name)},
                                      CenterDatabaseFactory::instance().openDatabaseForCenter(QString::number(id)));
    screen->loader().setOnlineCheck([] { return true; });
    screen->loader().setUserIdSource([] { return nlohmann::json(42); });
    return screen;
}

void waitLoaded(VoterListChild *screen)
{
    QElapsedTimer t;
    t.start();
    pump(20);
    while (screen->loader().isRunning() && t.elapsed() < 20000)
        pump(5);
    pump(150);
}

} // namespace

int main(int argc, char **argv)
{
    screen_kit::Session session(argc, argv);
    TestService &service = session.service();

    {
        // The large centre; the body is held back a moment so the download stage shows.
        service.setFailure("/api/voter/center", TestService::Failure::SlowBody, 300);
        auto *screen = open(6101, "টঙ্গী সরকারি কলেজ");
        AppWindow window(screen);
        window.resize(1280, 800);
        window.show();
        pump(150);
        save(&window, QStringLiteral("centre_voters_loading"));
        // Catch one of the saving stages as well.
        QObject::connect(&screen->loader(), &VoterListLoader::statusMessageChanged, &window, [&](const QString &t) {
            if (t.endsWith(QStringLiteral(" 40.00%")))
                save(&window, QStringLiteral("centre_voters_saving"));
        });
        waitLoaded(screen);
        save(&window, QStringLiteral("centre_voters_loaded_wide"));
        window.resize(480, 800);
        pump(150);
        save(&window, QStringLiteral("centre_voters_loaded_narrow"));

        // Mid-search: a plain query on its second page, wide.
        window.resize(1280, 800);
        type(screen, QStringLiteral("rahim"));
        screen->search().goToNextPage();
        pump(1000);
        screen->listView()->verticalScrollBar()->setValue(0);
        pump(100);
        save(&window, QStringLiteral("centre_voters_search_wide"));
        screen->listView()->verticalScrollBar()->setValue(screen->listView()->verticalScrollBar()->maximum());
        pump(100);
        save(&window, QStringLiteral("centre_voters_search_wide_pager"));

        // The ranked search with a typo, narrow.
        window.resize(400, 800);
        screen->search().setUseFuzzySearch(true);
        screen->search().searchField()->clear();
        type(screen, QStringLiteral("rahima katun"));
        screen->listView()->verticalScrollBar()->setValue(0);
        save(&window, QStringLiteral("centre_voters_search_narrow"));

        // The advanced search.
        window.resize(1280, 800);
        screen->search().toggleAdvancedSearch();
        screen->search().advancedField(VoterListSearch::serialNo)->setText(QStringLiteral("১২"));
        screen->search().advancedField(VoterListSearch::nameBn)->setText(QStringLiteral("রহিমা"));
        screen->search().filterVotersAdvanced();
        pump(150);
        save(&window, QStringLiteral("centre_voters_search_advanced"));
    }
    {
        // A refresh answered by an empty roll: the stored list stays, the snack bar says so.
        auto *screen = open(5021, "কাশিমপুর উচ্চ বিদ্যালয়");
        AppWindow window(screen);
        window.resize(1366, 768);
        window.show();
        waitLoaded(screen);
        service.setFailure("/api/voter/center", TestService::Failure::EmptyList);
        screen->loader().loadVoterDataOfCenter(true);
        waitLoaded(screen);
        save(&window, QStringLiteral("centre_voters_empty_refresh_kept_wide"));
        service.setFailure("/api/voter/center", TestService::Failure::EmptyList);
        window.resize(420, 800);
        screen->loader().loadVoterDataOfCenter(true);
        waitLoaded(screen);
        save(&window, QStringLiteral("centre_voters_empty_refresh_kept_narrow"));
    }
    {
        service.setFailure("/api/voter/center", TestService::Failure::ServerError);
        auto *screen = open(5013, "বহেরাতলী সরকারি প্রাথমিক বিদ্যালয়");
        AppWindow window(screen);
        window.resize(800, 640);
        window.show();
        waitLoaded(screen);
        save(&window, QStringLiteral("centre_voters_error"));
    }
    {
        // A centre not yet downloaded, opened while a gateway answers for the service.
        service.setFailure("/api/voter/center", TestService::Failure::BadGateway);
        auto *screen = open(5042, "চান্দনা উচ্চ বিদ্যালয়");
        AppWindow window(screen);
        window.resize(1366, 768);
        window.show();
        waitLoaded(screen);
        // The download's alert read and dismissed, as a worker does.
        AlertMessage::close(screen);
        pump(600);
        save(&window, QStringLiteral("centre_voters_error_wide"));
        service.clearFailures();
    }
    CenterDatabaseFactory::instance().closeAll();
    return 0;
}
