/*
 * Turns a short text into the same steps a user would take from the home screen, and reads back
 * what a page shows. install waits for the first Home pushed on the window's stack and, after a
 * frame, hands the text to open, which picks the menu, seat or voter route by its form. A text
 * that matches no form, or names something that cannot be found, is logged. describe stands apart
 * from this: it only collects texts from the widgets of a page.
 */
#include "view/development_open.h"

#include "constant/main_menu.h"
#include "database/center_database_factory.h"
#include "model/lookup.h"
#include "model/voter_list_search.h"
#include "provider/after_frame.h"
#include "provider/whole_country_result_table_state.h"
#include "service/navigation.h"
#include "service/print.h"
#include "view/app_window.h"
#include "view/home.h"
#include "view/result/whole_country.h"
#include "widget/whole_country/whole_country_result_table.h"
#include "view/voter_details/voter_details.h"
#include "view/voter_list/voter_list_child.h"
#include "view/voter_list/voter_list_parent.h"
#include "widget/navigator_view.h"
#include "widget/selectable_chip.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <memory>

namespace {

// Recognises the entry by the type of its page, which exists only once the entry is selected. So
// it selects one after another and stops on the match; without one it goes back to entry 0.
void openVoters(Home *home)
{
    const std::vector<MainMenuModel> &menu = home->menu();
    for (size_t i = 0; i < menu.size(); ++i) {
        home->onPageChange(int(i));
        if (qobject_cast<VoterListParent *>(home->page()))
            return;
    }
    Print::throttled(QStringLiteral("VELMORA_OPEN: the menu has no voters entry"));
    home->onPageChange(0);
}

// A centre whose database fails to open is logged and leaves the screen as it was, because the
// list is made and routed only afterwards.
void openVoter(Home *home, qint64 centreId, qint64 voterId)
{
    std::shared_ptr<VoterDatabase> database;
    try {
        database = CenterDatabaseFactory::instance().openDatabaseForCenter(QString::number(centreId));
    } catch (const std::exception &e) {
        Print::throttled(QStringLiteral("VELMORA_OPEN: centre %1 cannot be opened: ").arg(centreId) + QString::fromUtf8(e.what()));
        return;
    }
    auto *list = new VoterListChild(Center{centreId, QStringLiteral("কেন্দ্র %1").arg(centreId)}, database);
    route(home, list);
    // The row is tapped once the list shows it.
    auto done = std::make_shared<bool>(false);
    // The list is the connection's context, so the wait ends with it. The search may change many
    // times before the voter appears, and done, shared by those calls, lets the details open once.
    QObject::connect(&list->search(), &VoterListSearch::changed, list, [list, voterId, done] {
        if (*done || !list->search().roll())
            return;
        // Only the rows of the current page are looked at. A voter on another page is not found
        // until a change brings that page up.
        for (const VoterModel &voter : list->search().pageVoters()) {
            // The mark is set before the details open, so that a change emitted meanwhile does not
            // open them again.
            if (voter.id == voterId) {
                *done = true;
                list->openVoterDetails(voter);
                return;
            }
        }
    });
}

// The title must match exactly, and the first match wins. Without one the current page stays.
void openMenuEntry(Home *home, const QString &title)
{
    const std::vector<MainMenuModel> &menu = home->menu();
    for (size_t i = 0; i < menu.size(); ++i) {
        if (menu[i].title == title) {
            home->onPageChange(int(i));
            return;
        }
    }
    Print::throttled(QStringLiteral("VELMORA_OPEN: no main-menu entry is called ") + title);
}

void openSeat(Home *home, const QString &seatId)
{
    openMenuEntry(home, MainMenu::resultTitle);
    // Searched for only after the menu change, as the table belongs to the page just selected.
    WholeCountry *page = home->page() ? home->page()->findChild<WholeCountry *>() : nullptr;
    if (!page) {
        Print::throttled(QStringLiteral("VELMORA_OPEN: the results show no whole-country tab"));
        return;
    }
    WholeCountryTable::onRowTap(seatId, page->table(), true);
}

void open(Home *home, const QString &spec)
{
    // The parts serve the seat and voter forms, which need exactly two and three: "voter:12:345"
    // gives centre 12 and voter 345.
    const QStringList parts = spec.split(QLatin1Char(':'));
    if (spec == QStringLiteral("voters")) {
        openVoters(home);
    } else if (spec.startsWith(QStringLiteral("menu:"))) {
        // Cut from the whole text after the five characters of "menu:", so a title may itself hold
        // colons: "menu:a:b" looks for "a:b".
        openMenuEntry(home, spec.mid(5));
    } else if (parts.size() == 2 && parts[0] == QStringLiteral("seat") && !parts[1].isEmpty()) {
        openSeat(home, parts[1]);
    } else if (parts.size() == 3 && parts[0] == QStringLiteral("voter")) {
        bool centreOk = false;
        bool voterOk = false;
        // The flags tell a failed conversion from a real 0: "voter:12:x" is logged, not opened as
        // voter 0.
        const qint64 centre = parts[1].toLongLong(&centreOk);
        const qint64 voter = parts[2].toLongLong(&voterOk);
        if (centreOk && voterOk)
            openVoter(home, centre, voter);
        else
            Print::throttled(QStringLiteral("VELMORA_OPEN: not a centre and voter id: ") + spec);
    } else {
        Print::throttled(QStringLiteral("VELMORA_OPEN: nothing is called ") + spec);
    }
}

} // namespace

// Must be called before the home screen is pushed, since it listens for the push and does not look
// through entries already there.
void DevelopmentOpen::install(AppWindow &window, const QString &spec)
{
    auto opened = std::make_shared<bool>(false);
    QObject::connect(window.stack(), &ScreenStack::entryPushed, &window, [opened, spec](QObject *entry, RouteKind) {
        auto *home = qobject_cast<Home *>(entry);
        if (!home || *opened)
            return;
        *opened = true;
        // The home screen may be gone by the time the posted call runs; the guard is then null and
        // nothing is opened.
        QPointer<Home> guard(home);
        AfterFrame::post([guard, spec] {
            if (guard)
                Print::guarded("VELMORA_OPEN", [&] { open(guard.data(), spec); });
        }, home);
    });
}

// Without a page the result is empty; a page with nothing to show still gives its four lines.
QStringList DevelopmentOpen::describe(QWidget *page)
{
    if (auto *home = qobject_cast<Home *>(page); home && home->page())
        page = home->page();
    QStringList labels, chips, fields;
    if (!page)
        return {};
    // isVisibleTo asks about visibility relative to the page, so the texts count even while the
    // page itself is not on screen, and those inside a hidden part are left out.
    for (QLabel *l : page->findChildren<QLabel *>())
        if (l->isVisibleTo(page) && !l->text().isEmpty())
            labels << l->text();
    for (ChoiceChip *c : page->findChildren<ChoiceChip *>())
        if (c->isVisibleTo(page))
            chips << c->label();
    // Empty fields are kept, unlike empty labels, so a blank input still has its place in the
    // line.
    for (QLineEdit *e : page->findChildren<QLineEdit *>())
        if (e->isVisibleTo(page))
            fields << e->text();
    QStringList lines;
    lines << QStringLiteral("page: ") + QString::fromLatin1(page->metaObject()->className());
    lines << QStringLiteral("labels: ") + labels.join(QStringLiteral(" | "));
    lines << QStringLiteral("chips: ") + chips.join(QStringLiteral(" | "));
    lines << QStringLiteral("fields: ") + fields.join(QStringLiteral(" | "));
    return lines;
}
