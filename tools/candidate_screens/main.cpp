// Renders the candidate list (loading, loaded wide and narrow, a search, the empty sheet,
// a load that failed wide and narrow)
// and a candidate's details (loading, with the seat summary wide and narrow, without a seat
// id) to PNG files. The local service runs in-process. Not part of the application.
#include "candidate_sample.h"
#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/provider_result.h"
#include "screen_kit.h"
#include "service/navigation.h"
#include "test_service.h"
#include "view/app_window.h"
#include "view/candidates/all_candidates.h"
#include "view/candidates/candidate_details.h"
#include "view/candidates/candidate_grid.h"

#include <QScrollBar>

namespace {

using screen_kit::pump;
using screen_kit::save;
using screen_kit::waitFor;

void listAt(QSize size, const QString &name, const QString &query = {})
{
    auto *screen = new AllCandidates;
    AppWindow window(screen);
    window.resize(size);
    window.show();
    pump(100);
    waitFor([screen] { return !screen->state().isLoading(); });
    if (!query.isEmpty()) {
        screen->state().searchController()->setText(query);
        screen->state().performSearch(query);
    }
    // The photos of the cards in view.
    pump(2500);
    save(&window, name);
}

void detailsAt(QSize size, const QString &name, std::optional<QString> seatId, bool loading = false)
{
    const auto &seat = candidate_sample::seats()[6];
    auto *screen = new CandidateDetails(QString::fromStdString(seat.candidateBn), QString::fromStdString(seat.nameBn),
                                        QString::fromStdString(seat.party), seatId);
    AppWindow window(screen);
    window.resize(size);
    window.show();
    pump(200);
    if (loading) {
        save(&window, name);
        return;
    }
    waitFor([screen] { return !screen->state().isLoading(); });
    pump(1500);
    save(&window, name);
}

} // namespace

int main(int argc, char **argv)
{
    screen_kit::Session session(argc, argv);
    TestService &service = session.service();
    AppRoot::registerProvider<ProviderResult>();

    {
        service.setFailure("/sheet/", TestService::Failure::SlowHeaders, 1500);
        auto *screen = new AllCandidates;
        AppWindow window(screen);
        window.resize(1366, 768);
        window.show();
        pump(300);
        save(&window, QStringLiteral("candidates_loading"));
        service.clearFailures();
        waitFor([screen] { return !screen->state().isLoading(); });
    }
    listAt(QSize(1366, 768), QStringLiteral("candidates_wide"));
    listAt(QSize(480, 800), QStringLiteral("candidates_narrow"));
    listAt(QSize(1366, 768), QStringLiteral("candidates_search_bnp"), QStringLiteral("bnp"));
    listAt(QSize(1366, 768), QStringLiteral("candidates_search_none"), QStringLiteral("কোনো মিল নেই"));
    candidate_sample::setSheetVariant(service, candidate_sample::SheetVariant::headerOnly);
    listAt(QSize(1366, 768), QStringLiteral("candidates_empty_sheet"));
    candidate_sample::setSheetVariant(service, candidate_sample::SheetVariant::normal);
    // A page served in place of the sheet: the failure and its button.
    service.setFailure("/sheet/", TestService::Failure::HtmlPage);
    listAt(QSize(1366, 768), QStringLiteral("candidates_failed_wide"));
    listAt(QSize(480, 800), QStringLiteral("candidates_failed_narrow"));
    service.clearFailures();

    service.setFailure("/api/result/", TestService::Failure::SlowHeaders, 2000);
    detailsAt(QSize(1366, 768), QStringLiteral("candidate_details_loading"), QStringLiteral("7"), true);
    service.clearFailures();
    detailsAt(QSize(1366, 768), QStringLiteral("candidate_details_wide"), QStringLiteral("7"));
    detailsAt(QSize(480, 800), QStringLiteral("candidate_details_narrow"), QStringLiteral("7"));
    detailsAt(QSize(1366, 768), QStringLiteral("candidate_details_no_seat"), std::nullopt);
    return 0;
}
