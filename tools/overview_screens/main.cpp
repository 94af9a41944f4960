// The overview map screen in its states, for looking at it without the app.
#include "screen_kit.h"

#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/provider_overview_map.h"
#include "service/hive_database.h"
#include "service/local_save.h"
#include "service/map_cache.h"
#include "service/tab_controller.h"
#include "view/overview_map/overview_map.h"
#include "view/overview_map/union_detail.h"
#include "widget/map/tile_layer.h"

namespace {

ProviderOverviewMap &state()
{
    return AppRoot::read<ProviderOverviewMap>();
}

// Returns the first feature with this name, as a copy, so the result stays valid after a temporary
// list is gone. Without a match it is a default-constructed feature, which callers pass on to the
// selection without a check.
GeoFeatureModel feature(const QList<GeoFeatureModel> &list, const QString &name)
{
    for (const auto &f : list)
        if (f.name() == name)
            return f;
    return {};
}

// Takes at least 1080 ms: six rounds of 80 ms, each followed by a flush of the after-frame
// callbacks, then 600 ms more.
void settle(QWidget *w)
{
    for (int i = 0; i < 6; ++i) {
        screen_kit::pump(80);
        AfterFrame::flush();
    }
    for (auto *tiles : w->findChildren<QObject *>()) {
        Q_UNUSED(tiles);
    }
    screen_kit::pump(600);
}

// Builds a new screen for each picture, while the state behind it is shared by the whole run. A
// selection, tab or sort order left by one shot is therefore still there in the next, which is why
// most `prepare` callbacks begin with resetMap().
void shoot(const QString &name, QSize size, const std::function<void()> &prepare)
{
    OverviewMap screen;
    screen.resize(size);
    screen.show();
    screen_kit::pump(50);
    AfterFrame::flush();
    // Waits for the load for 100 x 50 ms, so about 5 s at the most. `prepare` has to come after
    // this, because it looks up features by name in the loaded data.
    for (int i = 0; i < 100 && state().isLoading(); ++i)
        screen_kit::pump(50);
    // Only a warning: the picture is taken all the same, and the shots of a failed load pass
    // through here too.
    if (state().hasError() || state().isLoading())
        qWarning("overview_screens: the overview data did not load (error %d, loading %d)", int(state().hasError()),
                 int(state().isLoading()));
    // The failed-load shots pass `{}`, which makes an empty std::function; calling it would throw
    // std::bad_function_call.
    if (prepare)
        prepare();
    settle(&screen);
    screen_kit::save(&screen, name, 300);
}

} // namespace

int main(int argc, char **argv)
{
    screen_kit::Session session(argc, argv, {.defaultFolder = QStringLiteral("overview_screens")});
    // Must come before the first state() call, which reads this provider from AppRoot.
    AppRoot::registerProvider<ProviderOverviewMap>();
    MapCache::initMapCache();
    LocalSave::set(QStringLiteral("accessToken"), QStringLiteral("screens-token"));
    // A fixed answer, so that the pictures do not depend on the network of the machine that runs
    // the tool.
    state().setOnlineSource([] { return true; });
    ProviderOverviewMap::setUnionPageFactory(
        [](const MapTreeModel &node, const QString &title) { return static_cast<QObject *>(new UnionDetail(node, title)); });

    const QSize wide(1366, 768), narrow(480, 800);
    // A first load that fails: the empty state with its retry button.
    session.service().setFailure("/api/map/voterMap", TestService::Failure::Unavailable);
    for (const auto &[suffix, size] : {std::pair{QStringLiteral("wide"), wide}, std::pair{QStringLiteral("narrow"), narrow}})
        shoot(QStringLiteral("overview_failed_") + suffix, size, {});
    session.service().clearFailures();
    // Loading: the download waits.
    session.service().setFailure("/api/map/voterMap", TestService::Failure::SlowHeaders, 4000);
    // shoot() cannot be used here, since it waits for the load to end. These pictures are taken
    // about 450 ms after the screen is shown (50 + 300 + 100), well inside the 4000 ms by which
    // the headers are held back.
    for (const auto &[suffix, size] : {std::pair{QStringLiteral("wide"), wide}, std::pair{QStringLiteral("narrow"), narrow}}) {
        OverviewMap screen;
        screen.resize(size);
        screen.show();
        screen_kit::pump(50);
        AfterFrame::flush();
        screen_kit::pump(300);
        screen_kit::save(&screen, QStringLiteral("overview_loading_") + suffix, 100);
    }
    // Longer than the 4000 ms delay, so that the held-back answers can arrive before the next
    // shots begin.
    screen_kit::pump(4500);

    for (const auto &[suffix, size] : {std::pair{QStringLiteral("wide"), wide}, std::pair{QStringLiteral("narrow"), narrow}}) {
        shoot(QStringLiteral("overview_country_") + suffix, size, [] { state().resetMap(); });
        shoot(QStringLiteral("overview_district_") + suffix, size, [] {
            state().resetMap();
            AfterFrame::flush();
            // The selection goes down one level at a time: the district list is read only after
            // the division has been selected, so these two calls cannot change places.
            state().handleFeatureSelection(feature(state().divisionFeatures(), QStringLiteral("Dhaka")), nullptr);
            state().handleFeatureSelection(feature(state().districtFeatures(), QStringLiteral("Gazipur")), nullptr);
            // The sort column outlives a shot, so the narrow pass may find it already set by the
            // wide one. The check avoids toggling a column that is already in use.
            if (state().sortColumn() != QStringLiteral("BNP"))
                state().toggleSort(QStringLiteral("BNP"));
        });
        // An upazila whose node stands under more than one seat of its district.
        shoot(QStringLiteral("overview_upazila_") + suffix, size, [] {
            state().resetMap();
            AfterFrame::flush();
            state().handleFeatureSelection(feature(state().divisionFeatures(), QStringLiteral("Dhaka")), nullptr);
            state().handleFeatureSelection(feature(state().districtFeatures(), QStringLiteral("Gazipur")), nullptr);
            // Read after the district is selected, so that the current level is the one below it.
            state().handleFeatureSelection(feature(state().getCurrentLevelFeatures(), QStringLiteral("Gazipur Sadar")),
                                           nullptr);
        });
        shoot(QStringLiteral("overview_seats_") + suffix, size, [] {
            state().tabController()->setIndex(1);
            state().handleConstituencyMapTap({23.75, 90.38});
        });
        // The point 0, 0 lies in the Atlantic, outside the country, so the tap at 23.75, 90.38 is
        // not the last one when the next size begins.
        state().handleConstituencyMapTap({0, 0});
    }

    // A later load that fails: the map shown before stays, under the note with its retry.
    session.service().setFailure("/api/map/voterMap", TestService::Failure::Unavailable);
    for (const auto &[suffix, size] : {std::pair{QStringLiteral("wide"), wide}, std::pair{QStringLiteral("narrow"), narrow}})
        shoot(QStringLiteral("overview_kept_after_failure_") + suffix, size, [] { state().resetMap(); });
    session.service().clearFailures();
    {
        // The screen is gone at the end of this block, but the data it loaded stays in the shared
        // state, where the selections below find it.
        OverviewMap screen; // a good load again, for the union page below
        screen.show();
        screen_kit::pump(50);
        AfterFrame::flush();
        for (int i = 0; i < 100 && state().isLoading(); ++i)
            screen_kit::pump(50);
    }

    // A union page.
    state().resetMap();
    AfterFrame::flush();
    state().handleFeatureSelection(feature(state().divisionFeatures(), QStringLiteral("Dhaka")), nullptr);
    state().handleFeatureSelection(feature(state().districtFeatures(), QStringLiteral("Gazipur")), nullptr);
    const auto upazilas = state().getCurrentLevelFeatures();
    // Takes the second entry. value() returns a default-constructed feature when the list has
    // fewer than two, where operator[] would be out of range.
    state().handleFeatureSelection(upazilas.value(1), nullptr);
    // Without a selected node no union picture is written, and the tool still ends with 0.
    if (const auto &node = state().selectedUpazilaNode()) {
        for (const auto &[suffix, size] : {std::pair{QStringLiteral("wide"), wide}, std::pair{QStringLiteral("narrow"), narrow}}) {
            UnionDetail page(*node, node->name());
            page.resize(size);
            page.show();
            screen_kit::save(&page, QStringLiteral("overview_unions_") + suffix, 300);
        }
    }
    return 0;
}
