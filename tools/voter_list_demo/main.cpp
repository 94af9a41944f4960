// Shows the voter list's search controls, rows and pager over the local service's
// sample centre (5,000 voters, a few marked for a party). With --shots it renders the
// list mid-search, wide and narrow, offscreen and saves PNG files. Not part of the
// application.
#include "data/political_parties.h"
#include "model/voter_list_search.h"
#include "platform/assets.h"
#include "platform/delay.h"
#include "provider/after_frame.h"
#include "sample_voters.h"
#include "view/voter_list/voter_list_view.h"
#include "view/voter_list/voter_search_panel.h"
#include "widget/material.h"
#include "widget/theme_text_field.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QScrollBar>
#include <cstdio>

namespace {

// Builds centre 5012 from generated JSON and gives every third record a party, so the rest keep
// whatever `fromJson` read.
QList<VoterModel> sampleCentre()
{
    const auto json = sample::centreVoters(5012, 5000);
    const char *parties[] = {"BNP", "Norvelin", "jatiya party", "NCP", "Unknown Front"};
    QList<VoterModel> voters;
    voters.reserve(5000);
    int i = 0;
    for (const auto &item : json) {
        VoterModel v = VoterModel::fromJson(item);
        // Integer division steps through the names one marked voter at a time: indices 0, 3, 6, 9
        // and 12 take the five in order, and 15 starts again at the first.
        if (i % 3 == 0)
            v.voteFor = QString::fromUtf8(parties[(i / 3) % 5]);
        ++i;
        voters.append(v);
    }
    return voters;
}

// Stands in for `app.exec()`, which the shot path never enters: queued events and timers run only
// while this loop turns.
void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // `processEvents` alone leaves `deleteLater()` objects alive when no event loop is
        // running, so their deletion is asked for by type.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AfterFrame::flush();
    }
}

// Pumps before grabbing so pending layout and repaints reach the picture. A failed write is only
// reported; the remaining shots still run and the exit code stays 0.
void save(QWidget *w, const QDir &out, const QString &name)
{
    pump(150);
    const QString path = out.filePath(name + QStringLiteral(".png"));
    if (!w->grab().save(path))
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

// Types `text` into the search field a letter at a time, then waits out the 400 ms.
void type(VoterListView &view, VoterListSearch &search, const QString &text)
{
    view.panel()->searchField()->editor()->setFocus();
    for (qsizetype n = 1; n <= text.size(); ++n) {
        // Each pass sets a longer prefix ("r", "ra", "rah"), and the 40 ms gap is far shorter than
        // the search delay.
        search.searchField()->setText(text.left(n));
        pump(40);
    }
    pump(500);
    QElapsedTimer t;
    t.start();
    // Gives up after 5 seconds without an error, so a stuck search still yields a picture.
    while (search.isSearching() && t.elapsed() < 5000)
        pump(20);
}

// Every block starts from a fresh search and view. The view holds a pointer to the search, so the
// search is declared first and destroyed last; `voters` is captured by reference and outlives
// both.
void shots(const QDir &out)
{
    const QList<VoterModel> voters = sampleCentre();
    {
        VoterListSearch search([&] { return voters; });
        VoterListView view(&search);
        view.resize(1280, 860);
        view.show();
        search.filterVoters();
        type(view, search, QStringLiteral("rahim"));
        search.goToNextPage();
        pump(1000); // the scroll back to the search box
        // Undoes the page change's own scrolling, so the first shot shows the top and the next one
        // the bottom.
        view.verticalScrollBar()->setValue(0);
        save(&view, out, QStringLiteral("voter_list_wide"));
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        save(&view, out, QStringLiteral("voter_list_wide_pager"));
    }
    {
        VoterListSearch search([&] { return voters; });
        VoterListView view(&search);
        view.resize(400, 860);
        view.show();
        search.filterVoters();
        // Set before typing, so the misspelt name is searched with fuzzy matching on.
        search.setUseFuzzySearch(true);
        type(view, search, QStringLiteral("rahima katun"));
        save(&view, out, QStringLiteral("voter_list_narrow"));
    }
    {
        VoterListSearch search([&] { return voters; });
        VoterListView view(&search);
        view.resize(1280, 860);
        view.show();
        search.filterVoters();
        search.toggleAdvancedSearch();
        // The serial number is typed in Bangla digits (12), together with part of a Bangla name.
        search.advancedField(VoterListSearch::serialNo)->setText(QStringLiteral("১২"));
        search.advancedField(VoterListSearch::nameBn)->setText(QStringLiteral("রহিম"));
        search.filterVotersAdvanced();
        save(&view, out, QStringLiteral("voter_list_advanced"));
        view.resize(400, 860);
        save(&view, out, QStringLiteral("voter_list_advanced_narrow"));
    }
    {
        VoterListSearch search([&] { return voters; });
        VoterListView view(&search);
        view.resize(700, 700);
        view.show();
        search.searchField()->setText(QStringLiteral("nobody here"));
        // Filters directly instead of waiting out the typing delay.
        search.filterVoters();
        save(&view, out, QStringLiteral("voter_list_empty"));
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Needs the flag and a directory; `--shots` alone opens the interactive window.
    const bool shotMode = argc > 2 && QString::fromLocal8Bit(argv[1]) == QStringLiteral("--shots");
    // Must precede `QApplication`, which picks its platform plugin on construction. A platform
    // already set in the environment is kept.
    if (shotMode && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Assets::initialize();
    Material::installAppStyle();
    if (shotMode) {
        QDir out(QString::fromLocal8Bit(argv[2]));
        // Saving an image does not create missing folders.
        QDir().mkpath(out.absolutePath());
        shots(out);
        return 0;
    }
    const QList<VoterModel> voters = sampleCentre();
    VoterListSearch search([&] { return voters; });
    VoterListView view(&search);
    view.setWindowTitle(QStringLiteral("Velmora: voter list"));
    view.setOnVoterTap([](const VoterModel &v) { std::printf("tapped voter %lld\n", static_cast<long long>(v.id)); });
    view.resize(1100, 800);
    view.show();
    search.filterVoters();
    return app.exec();
}
