/*
 * Drives the cards that lie over the area map through the real provider: areas are selected,
 * hovered or tapped, and the breadcrumb, the selection pill, the party cards and the back pill are
 * checked for what they then show. The fixture puts a small tree into the local database, reports
 * the app as offline and loads to the end before each test. A test then calls openMap, which
 * creates the view and the two top overlays, and goes down level by level with drill. Changes
 * reach the widgets through the event loop, so the helpers settle before anything is read.
 */
#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/provider_overview_map.h"
#include "service/hive_database.h"
#include "service/local_function.h"
#include "support/animation_clock.h"
#include "support/card_insets.h"
#include "support/overview_load.h"
#include "support/test_env.h"
#include "support/widget_env.h"
#include "widget/map/map_view.h"
#include "widget/map_overlay_cards.h"
#include "widget/material.h"
#include "widget/overview_map/overview_overlays.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using nlohmann::json;

namespace {

json party(const char *name, double share)
{
    // nlohmann::json turns a brace list into an object when each item is a pair that starts with a
    // string, and into an array otherwise. The nesting of braces in the tree below depends on
    // this.
    return {{"name", name}, {"percentage", share}};
}

// Real boundary names: Dhaka division with its districts Gazipur (three seats, one upazila
// under two of them) and Dhaka (named like its division).
json overlayTree()
{
    // Four parties for a card that shows three: NCP with 5 is the one left out. The part before
    // the dot is not shown, and the lower-case bnp is there for the colour checks.
    json seat1 = {{"name", "Gazipur-01"},
                  {"parties", {party("x.bnp", 45), party("x.TKV", 33.333), party("x.IAB", 10), party("x.NCP", 5)}},
                  {"upazillas", {{{"name", "Kaliakair"}}, {{"name", "Kaliganj"}}}}};
    // This seat has no parties, so choosing it must leave the seat card hidden.
    json seat2 = {{"name", "Gazipur-02"}, {"upazillas", {{{"name", "Gazipur Sadar"}}}}};
    json gazipur = {{"name", "Gazipur"}, {"constituencies", {seat1, seat2}}};
    // The parties are out of order on purpose of the check: NCP with 10 stands first, yet the card
    // must list 40, 25 and 20.
    return {{"name", "Bangladesh"},
            {"parties", {party("a.NCP", 10), party("a.bnp", 40), party("a.TKV", 25), party("a.IAB", 20)}},
            {"divisions", {{{"name", "Dhaka"}, {"districts", {gazipur, {{"name", "Dhaka"}}}}}}}};
}

class OverviewOverlaysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppRoot::reset();
        AppRoot::registerProvider<ProviderOverviewMap>();
        Material::installAppStyle();
        HiveDatabase::initialize();
        // The tree must be stored and the source offline before the load below. A failed assertion
        // here keeps the test body from running.
        HiveDatabase::set(ProviderOverviewMap::treeKey, overlayTree());
        state().setOnlineSource([] { return false; });
        ASSERT_TRUE(loadToEnd(state()));
        ASSERT_FALSE(state().hasError());
    }
    void TearDown() override
    {
        // The view goes first, then the waiting work runs, and the provider is removed last, so
        // nothing that still runs asks for a provider that is gone.
        view.reset();
        WidgetEnv::settle();
        AfterFrame::flush();
        AppRoot::reset();
    }

    ProviderOverviewMap &state() { return AppRoot::read<ProviderOverviewMap>(); }

    // The area map's top corners as the overview tab lays them out, `width` wide.
    void openMap(int width)
    {
        // A second call replaces the view, and `crumb` and `pill` then point to the new overlays.
        // Pointers taken from the earlier ones must not be used after it.
        view = std::make_unique<MapView>(&controller);
        crumb = new Map1Breadcrumb;
        pill = new Map1SelectionInfo;
        view->addOverlay(crumb, Qt::AlignTop | Qt::AlignLeft, MapOverlay::overlayMargins());
        view->addOverlay(pill, Qt::AlignTop | Qt::AlignRight, MapOverlay::overlayMargins());
        view->resize(width, 600);
        view->show();
        settle();
    }
    static void settle()
    {
        // Several rounds, so that work posted by one round is also done before the widgets are
        // read.
        for (int i = 0; i < 3; ++i)
            WidgetEnv::settle();
    }
    void drill(const QString &name)
    {
        // Only areas of the current level are searched, so a district can be reached only after
        // its division.
        for (const auto &f : state().getCurrentLevelFeatures())
            if (f.name() == name) {
                // Selecting changes the level being walked, so the function returns at once
                // instead of going on with the loop.
                state().handleFeatureSelection(f, nullptr);
                settle();
                return;
            }
        // FAIL leaves only this helper; the calling test runs on with the level unchanged.
        FAIL() << "no area " << name.toStdString();
    }
    QStringList texts() const
    {
        QStringList out;
        for (BreadcrumbEntry *e : crumb->entries())
            out << e->text();
        return out;
    }

    TestEnv env;
    // Declared before `view`, which is given its address, and so destroyed after it.
    MapController controller;
    std::unique_ptr<MapView> view;
    Map1Breadcrumb *crumb = nullptr;
    Map1SelectionInfo *pill = nullptr;
};

QRect inView(QWidget *w, QWidget *view)
{
    // Widgets with different parents have different coordinates; mapping both into the view lets
    // their rectangles be compared.
    return QRect(w->mapTo(view, QPoint(0, 0)), w->size());
}

} // namespace

TEST_F(OverviewOverlaysTest, BreadcrumbStaysPutWhileTheTrailStays)
{
    openMap(300);
    drill("Dhaka");
    drill("Gazipur");
    ASSERT_EQ(texts(), (QStringList{"Country", "Dhaka", "Gazipur"}));
    // These are pointers, so the later comparison proves that the same widgets are still there,
    // not just the same texts.
    const auto before = crumb->entries();
    QScrollBar *bar = crumb->scroller()->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the earlier entries do not fit 300 pixels";
    EXPECT_EQ(bar->value(), bar->maximum()) << "a new trail shows the entries nearest the current one";
    bar->setValue(0); // the user looks at the start of the trail

    // The pointer crossing area borders notifies every time: nothing on the bar changes.
    const LatLng inGazipur{24.09, 90.44};
    // Into Gazipur, out of it and back again: the hover changes, the trail does not. Rebuilding
    // the bar would replace the entries or scroll it back to its end.
    for (const LatLng &p : {inGazipur, LatLng{20.5, 90.5}, inGazipur}) {
        state().handleMapHover(p);
        settle();
    }
    EXPECT_EQ(crumb->entries(), before);
    EXPECT_EQ(bar->value(), 0);

    // No hover shade and no pointing hand on any entry.
    for (BreadcrumbEntry *e : crumb->entries()) {
        EXPECT_EQ(e->cursor().shape(), Qt::ArrowCursor) << e->text().toStdString();
        const QImage still = e->grab().toImage();
        // The events are sent straight to the entry, so the test does not depend on where the real
        // pointer is. The two images must match pixel for pixel.
        QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
        QCoreApplication::sendEvent(e, &enter);
        EXPECT_EQ(e->grab().toImage(), still) << e->text().toStdString();
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(e, &leave);
    }
}

TEST_F(OverviewOverlaysTest, CurrentEntryShowsWholeBesideTheSelectionPill)
{
    // Half of a 1366 window, a narrow window, and less.
    for (int width : {683, 480, 400}) {
        openMap(width);
        drill("Dhaka");
        drill("Gazipur");
        drill("Gazipur Sadar");
        ASSERT_EQ(texts().size(), 4) << width;
        // The current entry sits directly in the bar while the earlier ones scroll, so it stays
        // whole at each width, however little room they have.
        BreadcrumbEntry *current = crumb->entries().last();
        EXPECT_TRUE(current->isCurrent());
        EXPECT_EQ(current->parentWidget(), crumb) << "the current entry never scrolls";
        EXPECT_TRUE(crumb->rect().contains(current->geometry())) << width;
        EXPECT_GE(current->width(), current->sizeHint().width()) << width;
        EXPECT_FALSE(inView(current, view.get()).intersects(inView(pill->card(), view.get()))) << width;
        // Only the widest case has room for the whole trail. In the narrower ones the bar must
        // stand at its end, next to the current entry.
        if (width == 683)
            EXPECT_EQ(crumb->scroller()->horizontalScrollBar()->maximum(), 0) << "the whole trail fits";
        else
            EXPECT_EQ(crumb->scroller()->horizontalScrollBar()->value(),
                      crumb->scroller()->horizontalScrollBar()->maximum());
        // The provider outlives the view. Without going back to the country, the next round would
        // look for Dhaka among the areas of a deeper level.
        state().navigateToBreadcrumb(0);
        AfterFrame::flush();
        view.reset();
    }
}

TEST_F(OverviewOverlaysTest, HighlightMovesWithTheCurrentEntry)
{
    AnimationClock clock;
    openMap(683);
    const QColor highlight = QColor::fromRgba(0xFFE3F2FDu);
    drill("Dhaka");
    BreadcrumbEntry *dhaka = crumb->entries()[1];
    EXPECT_EQ(dhaka->background(), highlight) << "a new entry shows its final look at once";

    drill("Gazipur"); // a step down: Dhaka's highlight fades out, Gazipur's is there at once
    // The entry is kept when the trail grows, which is what allows its background to fade. The
    // text colour does not fade: it is already the new one before the clock moves.
    ASSERT_EQ(crumb->entries()[1], dhaka);
    EXPECT_EQ(dhaka->textColour().rgba(), 0xFF757575u);
    EXPECT_EQ(crumb->entries()[2]->background(), highlight);
    clock.advance(96);
    EXPECT_GT(dhaka->background().alpha(), 0);
    EXPECT_LT(dhaka->background().alpha(), 255);
    // 96 and 120 make 216 ms, past the end of the fade; the check after 96 ms falls inside it.
    clock.advance(120);
    EXPECT_EQ(dhaka->background().alpha(), 0);

    state().goBack(); // a step back: Dhaka's highlight fades in
    settle();
    ASSERT_EQ(crumb->entries().size(), 2);
    // Still the same widget after the step back, now current again, so its fade runs the other
    // way.
    EXPECT_EQ(crumb->entries()[1], dhaka);
    EXPECT_EQ(dhaka->textColour().rgba(), 0xFF1565C0u);
    clock.advance(96);
    EXPECT_GT(dhaka->background().alpha(), 0);
    EXPECT_LT(dhaka->background().alpha(), 255);
    clock.advance(120);
    EXPECT_EQ(dhaka->background(), highlight);
}

TEST_F(OverviewOverlaysTest, EntriesGoBackToTheirOwnPlace)
{
    openMap(683);
    drill("Dhaka");
    // Two entries now read the same, so a tap has to go by position. Going by name could not tell
    // the division from the district.
    drill("Dhaka"); // the district named like its division
    ASSERT_EQ(texts(), (QStringList{"Country", "Dhaka", "Dhaka"}));
    auto tap = [&](int i) {
        QTest::mouseClick(crumb->entries()[i], Qt::LeftButton, {}, QPoint(5, 5));
        settle();
    };
    tap(2); // the current entry does nothing
    EXPECT_EQ(state().level(), MapLevel::district);
    tap(1);
    EXPECT_EQ(state().level(), MapLevel::division);
    EXPECT_EQ(texts(), (QStringList{"Country", "Dhaka"}));
    tap(0);
    EXPECT_EQ(state().level(), MapLevel::country);
    EXPECT_EQ(texts(), (QStringList{"Country"}));
    // The one entry left is the current one, which lies outside the scroller, so the empty
    // scroller is hidden.
    EXPECT_FALSE(crumb->scroller()->isVisibleTo(crumb)) << "nothing before the one entry";
}

TEST_F(OverviewOverlaysTest, SelectionPillLook)
{
    openMap(683);
    EXPECT_EQ(pill->text(), "Bangladesh");
    EXPECT_EQ(pill->card()->boxRect().height(), 40);
    EXPECT_EQ(pill->label()->palette().color(QPalette::WindowText).rgba(), 0xFF424242u);
    drill("Dhaka");
    drill("Gazipur");
    // At country level the pill holds one name; at district level it joins the division and the
    // district with a bullet.
    EXPECT_EQ(pill->text(), QStringLiteral("Dhaka \u2022 Gazipur"));
    // The whole text, not cut: 16 on each side of the mark, the gap and the text.
    EXPECT_GE(pill->card()->boxRect().width(),
              16 + 18 + 8 + QFontMetrics(Material::font(12, 600)).horizontalAdvance(pill->text()) + 16);
}

namespace {

struct CardRow {
    QString name;
    QString figure;
    QRgb swatch;
    QRgb figureColour;
};

std::vector<CardRow> cardRows(Map1PartyStatsCard *card)
{
    // The rows come in the order of the child list, and the checks by index rely on it. Each row
    // must have its name and figure labels.
    std::vector<CardRow> out;
    for (QWidget *row : card->findChildren<QWidget *>(QStringLiteral("partyRow"))) {
        // A row without a swatch gives colour 0, which matches none of the expected colours.
        auto *swatch = dynamic_cast<MapOverlay::Swatch *>(row->findChild<QWidget *>(QStringLiteral("swatch")));
        auto *figure = row->findChild<QLabel *>(QStringLiteral("partyFigure"));
        out.push_back({row->findChild<QLabel *>(QStringLiteral("partyName"))->text(), figure->text(),
                       swatch ? swatch->colour().rgba() : 0, figure->palette().color(QPalette::WindowText).rgba()});
    }
    return out;
}

} // namespace

TEST_F(OverviewOverlaysTest, TopThreeCardsShowCapitalsAndColourByTheInitialAsSent)
{
    const QRgb fallback = 0xFF95A5A6u;
    const QRgb tkv = getPartyColor(QStringLiteral("TKV")).rgba();
    const QRgb iab = getPartyColor(QStringLiteral("IAB")).rgba();
    // If TKV had the fallback colour itself, the comparisons below could not tell a found colour
    // from a missing one.
    ASSERT_NE(tkv, fallback);

    openMap(683);
    auto *country = new Map1CountryPartyStats;
    auto *seat = new Map1ConstituencyPartyStats;
    view->addOverlay(country, Qt::AlignBottom | Qt::AlignLeft, 2);
    view->addOverlay(seat, Qt::AlignBottom | Qt::AlignRight, 2);
    settle();
    const auto rows = cardRows(country);
    ASSERT_EQ(rows.size(), 3u);
    // BNP is shown in capitals but was sent as bnp, which the colour lookup does not find, so it
    // gets the fallback grey. TKV and IAB were sent in capitals and get their own colours.
    const CardRow expected[] = {{"BNP", "40.00%", fallback, fallback}, {"TKV", "25.00%", tkv, tkv},
                                {"IAB", "20.00%", iab, iab}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i].name, expected[i].name) << i;
        EXPECT_EQ(rows[i].figure, expected[i].figure) << i;
        EXPECT_EQ(rows[i].swatch, expected[i].swatch) << i;
        EXPECT_EQ(rows[i].figureColour, expected[i].figureColour) << i;
    }
    EXPECT_EQ(country->card()->boxRect().width(), 130);
    drill("Dhaka");
    EXPECT_FALSE(country->card()->isVisibleTo(country)) << "at country level only";

    // The seat card: no fixed width, one decimal, the figure in dark grey.
    EXPECT_FALSE(seat->card()->isVisibleTo(seat)) << "no seat chosen";
    // The centroid serves as the tap point. The assertions make sure that it really chose the
    // named seat, though a failure leaves only the lambda.
    auto tapSeat = [&](const QString &name) {
        for (const auto &f : state().constituencyFeatures())
            if (f.name() == name)
                state().handleConstituencyMapTap(*ProviderOverviewMap::calculateCentroid(f));
        settle();
        ASSERT_TRUE(state().selectedConstituency());
        ASSERT_EQ(state().selectedConstituency()->name(), name);
    };
    tapSeat(QStringLiteral("Gazipur-01"));
    const auto seatRows = cardRows(seat);
    ASSERT_EQ(seatRows.size(), 3u);
    EXPECT_EQ(seatRows[0].name, "BNP");
    EXPECT_EQ(seatRows[0].figure, "45.0%");
    EXPECT_EQ(seatRows[0].swatch, fallback);
    // The stored 33.333 is cut to one decimal here, while the country card shows two.
    EXPECT_EQ(seatRows[1].figure, "33.3%");
    EXPECT_EQ(seatRows[1].swatch, tkv);
    for (const auto &r : seatRows)
        EXPECT_EQ(r.figureColour, 0xFF424242u);
    const int widest = seat->findChild<QLabel *>(QStringLiteral("cardTitle"))->sizeHint().width();
    EXPECT_LT(seat->card()->boxRect().width(), 150) << "as wide as its lines, not a fixed 150";
    EXPECT_GE(seat->card()->boxRect().width(), 16 + widest + 16);

    // A seat is selected now as well, so it is the missing parties that hide the card shown a
    // moment ago.
    tapSeat(QStringLiteral("Gazipur-02")); // a seat node without parties
    EXPECT_FALSE(seat->card()->isVisibleTo(seat));
}

TEST_F(OverviewOverlaysTest, CardsKeepTheirOwnPaddingInsideTheWhiteBox)
{
    openMap(683);
    auto *country = new Map1CountryPartyStats;
    auto *seat = new Map1ConstituencyPartyStats;
    auto *back = new Map1BackButton;
    view->addOverlay(country, Qt::AlignBottom | Qt::AlignLeft, 2);
    view->addOverlay(seat, Qt::AlignTop | Qt::AlignLeft, 2);
    view->addOverlay(back, Qt::AlignBottom | Qt::AlignLeft, 2);
    // The seat is chosen while the map is still at country level, so the country card and the seat
    // card are visible together.
    for (const auto &f : state().constituencyFeatures())
        if (f.name() == QLatin1String("Gazipur-01"))
            state().handleConstituencyMapTap(*ProviderOverviewMap::calculateCentroid(f));
    settle();

    // The selection pill: 16 at the sides, its row centred in the 40-high box.
    const QMargins pillInsets = contentInsets(pill->card());
    EXPECT_EQ(pill->card()->boxRect().height(), 40);
    EXPECT_EQ(pillInsets.left(), 16);
    EXPECT_EQ(pillInsets.right(), 16);
    // One pixel of difference is allowed because an odd remainder cannot be halved: a row of 17 in
    // 40 leaves 23, that is 11 and 12.
    EXPECT_LE(std::abs(pillInsets.top() - pillInsets.bottom()), 1) << pillInsets.top() << " above, "
                                                                    << pillInsets.bottom() << " below";

    // The country card: 130 wide, 12 at the sides, 8 above and below, rows 106 wide.
    ASSERT_TRUE(country->card()->isVisibleTo(country));
    EXPECT_EQ(country->card()->boxRect().width(), 130);
    EXPECT_EQ(contentInsets(country->card()), QMargins(12, 8, 12, 8));
    // 130 less 12 on each side leaves 106, so the rows fill the whole inner width.
    for (QWidget *row : country->findChildren<QWidget *>(QStringLiteral("partyRow")))
        EXPECT_EQ(row->width(), 106);

    // The seat card: 16 on every side.
    ASSERT_TRUE(seat->card()->isVisibleTo(seat));
    EXPECT_EQ(contentInsets(seat->card()), QMargins(16, 16, 16, 16));

    // The back pill: 40 high, its arrow 16 in from the box's left edge (6 of the card and
    // the entry's own 10).
    drill("Dhaka");
    // The button is read only after the step down, when there is a level to go back to.
    ASSERT_NE(back->button(), nullptr);
    auto *pillCard = qobject_cast<Card *>(back->button()->parentWidget());
    ASSERT_NE(pillCard, nullptr);
    EXPECT_EQ(pillCard->boxRect().height(), 40);
    // 6 above and 6 below leave 28 of the 40 for the entry itself.
    EXPECT_EQ(contentInsets(pillCard), QMargins(6, 6, 6, 6));
}
