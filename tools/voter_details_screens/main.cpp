// Renders the voter details screen offscreen and saves PNG files: a fully recorded voter
// wide and narrow (top and scrolled to the party chooser), the party chooser with a new
// choice, the date-of-birth wheel, a nearly empty record, the loading view, and a record
// the service sent unreadable (its alert, then the stored row, wide and narrow), the
// service stopped (the stored row, wide and narrow). The local
// service runs in-process; and a sheet of the survey answers' icons. Not part of the
// application.
#include "config/settings.h"
#include "data/blood_group.h"
#include "data/ethnicity.h"
#include "data/fitness_status.h"
#include "data/income_range.h"
#include "data/influence_type.h"
#include "data/local_status.h"
#include "data/political_parties.h"
#include "data/religion.h"
#include "data/residence_type.h"
#include "data/service_status.h"
#include "database/center_database_factory.h"
#include "database/voter_database.h"
#include "platform/assets.h"
#include "platform/paths.h"
#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "provider/provider_splash.h"
#include "sample_voters.h"
#include "service/alert_message.h"
#include "service/hive_database.h"
#include "service/print.h"
#include "service/voter_list_loader.h"
#include "screen_kit.h"
#include "test_service.h"
#include "view/app_window.h"
#include "view/voter_details/voter_details.h"
#include "widget/material.h"
#include "widget/party_choice_button.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cstdio>

namespace {

using screen_kit::pump;
using screen_kit::save;

std::shared_ptr<VoterDatabase> centre()
{
    static std::shared_ptr<VoterDatabase> db = [] {
        auto d = CenterDatabaseFactory::instance().openDatabaseForCenter(QStringLiteral("5011"));
        std::vector<VoterModel> rows;
        for (qint64 serial = 1; serial <= 5; ++serial)
            rows.push_back(VoterListLoader::recordOf(
                nlohmann::json::parse(sample::rollVoter(501100000 + serial)->dump()), 5011));
        d->insertVotersBatch(rows);
        return d;
    }();
    return db;
}

VoterModel row(qint64 id)
{
    for (const Voter &v : centre()->searchVotersByCenter(QStringLiteral("5011")))
        if (v.id == id)
            return VoterDatabase::voterToModel(v);
    return {};
}

void waitLoaded(VoterDetails *screen)
{
    QElapsedTimer t;
    t.start();
    pump(30);
    while (screen->state().isLoading() && t.elapsed() < 10000)
        pump(10);
    // Photos and the button border's first run.
    pump(4000);
}

void scrollTo(QScrollArea *area, QWidget *target)
{
    if (!area || !target)
        return;
    area->ensureWidgetVisible(target, 0, 16);
    pump(100);
}

// The answer lists with their icons: one row per list, each answer's icon over its
// Bangla label.
void saveAnswerSheet()
{
    const std::pair<const char *, const nlohmann::ordered_json *> lists[] = {
        {"bloodGroupList", &bloodGroupList()},         {"religionsList", &religionsList()},
        {"locationStatusList", &locationStatusList()}, {"influenceTypeList", &influenceTypeList()},
        {"residenceTypeList", &residenceTypeList()},   {"serviceStatuList", &serviceStatuList()},
        {"fitnessOptionsList", &fitnessOptionsList()},
    };
    const int cell = 120, rowHeight = 150, left = 170;
    QImage sheet(left + 10 * cell, int(std::size(lists)) * rowHeight + 20, QImage::Format_ARGB32);
    sheet.fill(Material::scheme().surface);
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    int y = 10;
    for (const auto &[name, list] : lists) {
        p.setPen(Material::scheme().onSurface);
        p.setFont(Material::font(13, 600));
        p.drawText(QRect(10, y, left - 20, 96), Qt::AlignVCenter | Qt::AlignLeft, QString::fromLatin1(name));
        int x = left;
        for (const auto &row : *list) {
            const QImage icon = Assets::image(QString::fromStdString(row["icon"].get<std::string>()));
            p.drawImage(QRect(x + (cell - 72) / 2, y + 8, 72, 72), icon);
            p.setFont(Material::font(12));
            p.drawText(QRect(x, y + 84, cell, 48), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                       QString::fromStdString(row["title_bn"].get<std::string>()));
            x += cell;
        }
        y += rowHeight;
    }
    p.end();
    const QString path = screen_kit::out().filePath(QStringLiteral("voter_answer_icons.png"));
    if (sheet.save(path))
        std::printf("%s\n", qPrintable(path));
}

} // namespace

int main(int argc, char **argv)
{
    screen_kit::Session session(argc, argv);
    TestService &service = session.service();
    AppRoot::read<ProviderAuth>().setRole({QStringLiteral("ROLE_CONTRIBUTOR")});

    {
        // The loading view while the record is held back.
        service.setFailure("/api/voter/enc/", TestService::Failure::SlowHeaders, 800);
        auto *screen = new VoterDetails(row(501100002), centre());
        AppWindow window(screen);
        window.resize(1280, 820);
        window.show();
        pump(200);
        save(&window, QStringLiteral("voter_details_loading"));
        service.clearFailures();
        waitLoaded(screen);
        save(&window, QStringLiteral("voter_details_wide"));

        // The party chooser with a new choice, scrolled along to it.
        PartyChoiceButton *chooser = screen->partyChooser();
        if (chooser && chooser->tiles().size() > 6) {
            chooser->tiles().at(6)->setSelected(true, false);
            screen->state().selectParty(politicalPartiesList()[6]);
            chooser->scroller()->ensureWidgetVisible(chooser->tiles().at(6));
        }
        pump(600);
        save(&window, QStringLiteral("voter_details_wide_party"));

        window.resize(420, 860);
        pump(400);
        save(&window, QStringLiteral("voter_details_narrow"));
        const QList<QScrollArea *> areas = screen->scrollAreas();
        scrollTo(areas.value(0), screen->partyChooser());
        save(&window, QStringLiteral("voter_details_narrow_party"));
        if (!areas.isEmpty()) {
            areas[0]->verticalScrollBar()->setValue(areas[0]->verticalScrollBar()->maximum());
            pump(100);
        }
        save(&window, QStringLiteral("voter_details_narrow_bottom"));

        // The date-of-birth wheel.
        window.resize(1280, 820);
        pump(300);
        screen->selectDateOfBirth();
        pump(800);
        save(&window, QStringLiteral("voter_details_date_of_birth"));
    }
    {
        // A nearly empty record (no survey, no lists), narrow.
        auto *screen = new VoterDetails(row(501100001), centre());
        AppWindow window(screen);
        window.resize(900, 820);
        window.show();
        waitLoaded(screen);
        save(&window, QStringLiteral("voter_details_sparse"));
    }
    {
        // A record the reader refuses (the service answered `{}`): the failure alert over the
        // empty view, then the empty view alone, wide and narrow.
        service.setFailure("/api/voter/enc/", TestService::Failure::EmptyObject);
        auto *screen = new VoterDetails(row(501100002), centre());
        AppWindow window(screen);
        window.resize(1366, 768);
        window.show();
        waitLoaded(screen);
        save(&window, QStringLiteral("voter_details_unreadable_alert"));
        AlertMessage::close(screen);
        pump(600);
        save(&window, QStringLiteral("voter_details_unreadable_wide"));
        window.resize(420, 860);
        pump(400);
        save(&window, QStringLiteral("voter_details_unreadable_narrow"));
    }
    {
        // The service stopped while the network is up: the alert, then the stored row
        // under its notice, wide and narrow.
        service.clearFailures();
        service.stop();
        auto *screen = new VoterDetails(row(501100002), centre());
        AppWindow window(screen);
        window.resize(1366, 768);
        window.show();
        waitLoaded(screen);
        save(&window, QStringLiteral("voter_details_service_down_alert"));
        AlertMessage::close(screen);
        pump(600);
        save(&window, QStringLiteral("voter_details_service_down_wide"));
        window.resize(420, 860);
        pump(400);
        save(&window, QStringLiteral("voter_details_service_down_narrow"));
    }
    saveAnswerSheet();
    return 0;
}
