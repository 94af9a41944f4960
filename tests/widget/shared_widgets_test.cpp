/*
 * Builds the shared widgets one at a time, sizes and shows them where layout or clicks matter,
 * then reads back geometry, texts, colours and callback counts. Input goes in as QTest mouse and
 * key events, and results come back through lambdas that write to locals of the test, which are
 * therefore declared before the widget holding the lambda. The animated border and the bottom
 * sheets run on an AnimationClock that the test steps by hand, so it is created before the widgets
 * it drives. The sheet tests also need a WidgetEnv, which supplies the navigator and its route
 * stack.
 */
#include "data/political_parties.h"
#include "support/animation_clock.h"
#include "support/widget_env.h"
#include "widget/action_button.h"
#include "widget/animated_ai_border.h"
#include "widget/hyperlink.h"
#include "widget/info_tile.h"
#include "widget/list_tiles.h"
#include "widget/lottie_view.h"
#include "widget/modal_bottom_sheet.h"
#include "widget/no_data.h"
#include "widget/party_choice_button.h"
#include "widget/responsive_list_view.h"
#include "widget/section_title.h"
#include "widget/selectable_chip.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

struct SharedWidgets : ::testing::Test {
    // Runs before each test body, so the app style is in place before the first widget of a test
    // is built.
    void SetUp() override { Material::installAppStyle(); }
};

// Makes a filler child for the list view. The fixed vertical policy stops the layout from
// stretching it into the spare height of the 800 pixel view, which keeps the distance between two
// rows measurable. The widget is returned without a parent.
QWidget *box(int height = 40)
{
    auto *w = new QWidget;
    w->setMinimumHeight(height);
    w->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return w;
}

} // namespace

TEST_F(SharedWidgets, ResponsiveListViewColumnsAtTheBreakpoints)
{
    // Default padding: 16 left and right, so W = width - 32.
    struct Case {
        int parentWidth;
        int columns;
        int childWidth;
    };
    // The cases sit in pairs on either side of a breakpoint of W: 540, 1620 and 2160. Columns are
    // 8 apart, so a child is (W - 8 * (columns - 1)) / columns wide, cut to whole pixels. For 572,
    // W is 540 and (540 - 8) / 2 = 266; for 1652, W is 1620 and (1620 - 16) / 3 = 534.67, seen as
    // 534.
    const std::vector<Case> cases = {
        {556, 1, 524},  {571, 1, 539},  {572, 2, 266},  {1651, 2, 805}, {1652, 3, 534},
        {2191, 3, 714}, {2192, 4, 534}, {2600, 4, 636},
    };
    for (const Case &c : cases) {
        ResponsiveListView view({box(), box(), box(), box(), box()});
        // A vertical scroll bar could take width from the viewport and move the breakpoints, so it
        // is ruled out.
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(c.parentWidth, 800);
        view.show();
        // Geometry is settled only once the pending show and layout events have run.
        QCoreApplication::processEvents();
        EXPECT_EQ(view.columns(), c.columns) << c.parentWidth;
        QWidget *first = view.grid()->itemAt(0)->widget();
        EXPECT_EQ(first->width(), c.childWidth) << c.parentWidth;
        EXPECT_EQ(first->x(), 16) << c.parentWidth;
        if (c.columns > 1) {
            QWidget *second = view.grid()->itemAt(1)->widget();
            EXPECT_EQ(second->y(), first->y()) << c.parentWidth;
            // One pixel of tolerance covers widths that do not divide evenly: at 1651 a column is
            // 805.5 wide, so the second child may start on either side of the half pixel.
            EXPECT_NEAR(second->x(), 16 + c.childWidth + 8, 1) << c.parentWidth;
        } else {
            QWidget *second = view.grid()->itemAt(1)->widget();
            // With one column the second child goes below the first, with the same gap of 8 that
            // separates columns.
            EXPECT_EQ(second->y(), first->y() + first->height() + 8) << c.parentWidth;
        }
    }
    // The static function takes W itself, without the padding, and accepts fractions: 539.9 is not
    // rounded up to the breakpoint at 540, while exactly 2160 already belongs to the wider form.
    EXPECT_EQ(ResponsiveGridLayout::columnsFor(539.9), 1);
    EXPECT_EQ(ResponsiveGridLayout::columnsFor(2159.9), 3);
    EXPECT_EQ(ResponsiveGridLayout::columnsFor(2160), 4);
}

TEST_F(SharedWidgets, InfoTileShowsBanglaDigitsWithIndianGrouping)
{
    struct Case {
        std::optional<qint64> value;
        QString shown;
    };
    // A missing value reads the same as a zero. Grouping takes the last three digits first and
    // then pairs, so 1234567 becomes 12,34,567.
    const std::vector<Case> cases = {{std::nullopt, QStringLiteral("০")},
                                     {0, QStringLiteral("০")},
                                     {123456, QStringLiteral("১,২৩,৪৫৬")},
                                     {1234567, QStringLiteral("১২,৩৪,৫৬৭")}};
    for (const Case &c : cases) {
        InfoTile tile(QStringLiteral("মোট ভোটার"), c.value);
        EXPECT_EQ(tile.valueLabel()->text(), c.shown);
        EXPECT_EQ(tile.labelLabel()->text(), QStringLiteral("মোট ভোটার"));
    }
}

TEST_F(SharedWidgets, ActionButtonIgnoresTapsWhileLoadingOrDisabled)
{
    int taps = 0;
    // The callback counts into `taps`, so a click that is ignored shows as an unchanged count.
    ActionButton button(QStringLiteral("সংরক্ষণ করুন"), [&] { ++taps; });
    button.resize(300, button.sizeHint().height());
    button.show();
    // buttonRect() is the painted button inside the margin, in the widget's own coordinates, which
    // is also what mouseClick expects.
    const QPoint centre = button.buttonRect().center();
    QTest::mouseClick(&button, Qt::LeftButton, {}, centre);
    EXPECT_EQ(taps, 1);
    button.setLoading(true);
    QTest::mouseClick(&button, Qt::LeftButton, {}, centre);
    // The keyboard must be blocked during loading as well as the mouse.
    QTest::keyClick(&button, Qt::Key_Return);
    EXPECT_EQ(taps, 1);
    // Loading is switched off before the button is disabled, so that the next click is refused by
    // the disabled state alone.
    button.setLoading(false);
    button.setDisabled(true);
    QTest::mouseClick(&button, Qt::LeftButton, {}, centre);
    EXPECT_EQ(taps, 1);
    // A click in the margin is not a tap.
    button.setDisabled(false);
    // The button is enabled again here, so only the position can explain the missing tap: the
    // button starts at (16, 16) and this point lies outside it.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(taps, 1);
}

TEST_F(SharedWidgets, ActionButtonLooks)
{
    const ColorScheme &s = Material::scheme();
    const QColor red(Qt::red);
    // One combination of options and the three colours it must resolve to. `name` only labels a
    // failure.
    struct Case {
        const char *name;
        ActionButton::Options o;
        QColor background, text, border;
    };
    auto opts = [](bool loading, bool outlined, bool bordered, std::optional<QColor> border, std::optional<QColor> text) {
        ActionButton::Options o;
        o.label = QStringLiteral("x");
        o.isLoading = loading;
        o.outlined = outlined;
        o.bordered = bordered;
        o.borderColor = border;
        o.textColor = text;
        return o;
    };
    // The rows show which option wins. Loading overrides the outlined colours, explicit border and
    // text colours override the scheme, and `bordered` without a colour falls back to primary. A
    // plain filled button has a transparent border rather than none.
    const std::vector<Case> cases = {
        {"filled", opts(false, false, false, {}, {}), s.primary, s.onPrimary, Qt::transparent},
        {"outlined", opts(false, true, false, {}, {}), s.surfaceContainerLowest, s.primary, s.primary},
        {"loading outlined", opts(true, true, false, {}, {}), s.outlineVariant, s.surfaceContainerLowest,
         s.surfaceContainerLowest},
        {"red outlined and bordered", opts(false, true, true, red, red), s.surfaceContainerLowest, red, red},
        {"bordered", opts(false, false, true, {}, {}), s.primary, s.onPrimary, s.primary},
    };
    for (const Case &c : cases) {
        ActionButton b(c.o);
        // Comparing rgba() includes the alpha channel, which is what tells the transparent border
        // from an opaque one.
        EXPECT_EQ(b.backgroundColor().rgba(), c.background.rgba()) << c.name;
        EXPECT_EQ(b.foregroundColor().rgba(), c.text.rgba()) << c.name;
        EXPECT_EQ(b.borderColor().rgba(), c.border.rgba()) << c.name;
    }
    // Default margin 16 on every side.
    ActionButton b(opts(false, false, false, {}, {}));
    b.resize(300, b.sizeHint().height());
    // The width is 300 - 2 * 16 = 268, and the height loses the same 32.
    EXPECT_EQ(b.buttonRect(), QRect(16, 16, 268, b.height() - 32));
}

TEST_F(SharedWidgets, PartyChoiceButtonSelectsByRowIdentity)
{
    // Held by reference because the test compares addresses of rows; a copied table would have
    // rows of its own and match nothing.
    const auto &table = politicalPartiesList();
    std::vector<const nlohmann::ordered_json *> picked;
    // Stores the address of the row it is handed, not its content, so the check further down can
    // tell the table's row from an equal copy.
    PartyChoiceButton chooser(nullptr, [&](const nlohmann::ordered_json &row) { picked.push_back(&row); });
    chooser.resize(600, chooser.sizeHint().height());
    chooser.show();
    // Fatal on failure, since the lines below index into the tiles.
    ASSERT_EQ(chooser.tiles().size(), 47);
    EXPECT_EQ(chooser.tiles()[1]->name(), QStringLiteral("বাংলাদেশ জাতীয়তাবাদী দল"));
    for (PartyTile *t : chooser.tiles())
        EXPECT_FALSE(t->isSelected());
    EXPECT_TRUE(WidgetEnv::visibleTexts(&chooser).contains(QStringLiteral("রাজনৈতিক দল")));

    // A copy of row 2 (equal content) selects nothing; the row itself selects tile 2 only.
    const nlohmann::ordered_json copy = table[1];
    chooser.setSelectedParty(&copy);
    for (PartyTile *t : chooser.tiles())
        EXPECT_FALSE(t->isSelected());
    chooser.setSelectedParty(&table[1]);
    for (int i = 0; i < chooser.tiles().size(); ++i)
        EXPECT_EQ(chooser.tiles()[i]->isSelected(), i == 1) << i;

    // A tap hands over the table's own row; the control keeps its selection.
    PartyTile *tkv = chooser.tiles()[0];
    QTest::mouseClick(tkv->overlay(), Qt::LeftButton, {}, tkv->overlay()->rect().center());
    ASSERT_EQ(picked.size(), 1u);
    // Pointer equality: the callback received the row inside the table and not a temporary.
    EXPECT_EQ(picked[0], &table[0]);
    // Tapping tile 0 only reports the choice. The selection moves when the caller answers with
    // setSelectedParty().
    EXPECT_TRUE(chooser.tiles()[1]->isSelected());
    EXPECT_FALSE(tkv->isSelected());
    EXPECT_EQ(tkv->tileRect().size(), QSize(84, 120));
}

TEST_F(SharedWidgets, AnimatedAiBorderShowsOnlyBetween800msAndItsEnd)
{
    AnimationClock clock;
    auto *child = new ActionButton(QStringLiteral("এআই"), {});
    AnimatedAiBorder border(child, 8);
    border.resize(300, 90);
    border.show();
    clock.advance(784);
    // 784 ms is just short of the 800 ms wait; the next step brings the total to 816 ms.
    EXPECT_FALSE(border.isBorderShown());
    clock.advance(32);
    EXPECT_TRUE(border.isBorderShown());
    EXPECT_EQ(border.borderWidth(), 0); // still the first, flat phase
    clock.advance(1200);                 // ~2000 ms
    EXPECT_TRUE(border.isBorderShown());
    // The total is now 2016 ms, when the border has grown to its full width of 3.
    EXPECT_NEAR(border.borderWidth(), 3, 0.05);
    clock.advance(1450); // ~3450 ms
    // The total is 3466 ms, shortly before the end at 3500 ms. The next 100 ms lead to 3566 ms,
    // past it.
    EXPECT_TRUE(border.isBorderShown());
    clock.advance(100);
    EXPECT_FALSE(border.isBorderShown());
    EXPECT_TRUE(border.isFinished());
    // Shown again later: no replay.
    border.hide();
    border.show();
    // 1000 ms is longer than the initial wait, so a replay would be visible by now.
    clock.advance(1000);
    EXPECT_FALSE(border.isBorderShown());

    struct Case {
        int ms;
        double width;
    };
    // Times count from the start, including the wait. The width stays 0 up to about 1000 ms, rises
    // to 3 at 2000, holds until about 2500 and falls back to 0 at 3500; 1500 and 3000 are the
    // midpoints of the two slopes, hence 1.5.
    for (const Case &c : std::vector<Case>{{0, 0}, {999, 0}, {1500, 1.5}, {2000, 3}, {2499, 3}, {3000, 1.5}, {3500, 0}})
        EXPECT_NEAR(AnimatedAiBorder::borderWidthAt(c.ms), c.width, 0.01) << c.ms;
}

TEST_F(SharedWidgets, SelectableChipFollowsTheCallersSelection)
{
    using J = nlohmann::json;
    // The records cover a lower-case label, an empty one, a number and a Bangla label.
    std::vector<J> items = {J{{"name", "dhaka"}}, J{{"name", ""}}, J{{"name", 12}}, J{{"name", "খুলনা"}}};
    std::vector<J> tapped;
    SelectableChip group(QStringLiteral("বিভাগ"), true, items, QStringLiteral("name"), std::nullopt,
                         [&](const J &r) { tapped.push_back(r); });
    group.resize(500, 200);
    group.show();
    // Only text labels make chips.
    ASSERT_EQ(group.chips().size(), 3);
    // The avatar is the first letter of the label, in upper case where the script has one.
    EXPECT_EQ(group.chips()[0]->avatarLetter(), QStringLiteral("D"));
    EXPECT_EQ(group.chips()[1]->avatarLetter(), QString()); // empty label, empty avatar
    EXPECT_EQ(group.chips()[2]->avatarLetter(), QStringLiteral("খ"));
    for (ChoiceChip *c : group.chips())
        EXPECT_FALSE(c->isSelected());

    // Selected is whatever record carries the same label.
    group.setSelected(J{{"name", "dhaka"}, {"id", 3}});
    // The selected record has an extra `id`, so it is not equal to items[0]; the match rests on
    // the `name` field alone.
    EXPECT_TRUE(group.chips()[0]->isSelected());
    EXPECT_FALSE(group.chips()[2]->isSelected());

    QTest::mouseClick(group.chips()[2], Qt::LeftButton, {}, group.chips()[2]->rect().center());
    ASSERT_EQ(tapped.size(), 1u);
    // The callback receives the whole record, found correctly despite the skipped one before it.
    EXPECT_EQ(tapped[0], items[3]);
    EXPECT_TRUE(group.chips()[0]->isSelected()); // unchanged until the caller says so
}

TEST_F(SharedWidgets, SelectableChipWithoutItemsShowsNothing)
{
    SelectableChip group(QStringLiteral("বিভাগ"), true, {}, QStringLiteral("name"), std::nullopt, {});
    group.show();
    // The heading is left out too, even though a title was passed, and the zero height keeps the
    // empty group from taking up room in a layout.
    EXPECT_EQ(group.titleLabel(), nullptr);
    EXPECT_TRUE(group.chips().isEmpty());
    EXPECT_EQ(group.sizeHint().height(), 0);
}

TEST_F(SharedWidgets, SectionTitleOffersRefreshOnlyWithAnAction)
{
    SectionTitle plain(QStringLiteral("ফলাফল"));
    EXPECT_EQ(plain.refreshLink(), nullptr);
    int refreshed = 0;
    SectionTitle withRefresh(QStringLiteral("ফলাফল"), [&] { ++refreshed; });
    withRefresh.resize(400, 60);
    withRefresh.show();
    // Fatal on failure, because the link is passed on to overlayOf() next.
    ASSERT_NE(withRefresh.refreshLink(), nullptr);
    EXPECT_TRUE(WidgetEnv::visibleTexts(&withRefresh).contains(QStringLiteral("রিফ্রেশ 🔄")));
    InkOverlay *overlay = Hyperlink::overlayOf(withRefresh.refreshLink());
    ASSERT_NE(overlay, nullptr);
    // The click goes to the ink overlay belonging to the link, at the overlay's own centre.
    QTest::mouseClick(overlay, Qt::LeftButton, {}, overlay->rect().center());
    EXPECT_EQ(refreshed, 1);
}

TEST_F(SharedWidgets, NoDataPlaceholders)
{
    // The factories return widgets without a parent here, so the unique_ptrs own them.
    std::unique_ptr<QWidget> empty(NoData::empty());
    std::unique_ptr<QWidget> loading(NoData::loading());
    std::unique_ptr<QWidget> custom(NoData::loading(nullptr, QStringLiteral("ডাউনলোড হচ্ছে")));
    EXPECT_EQ(WidgetEnv::visibleTexts(empty.get()), QStringList{QStringLiteral("কোন ডেটা পাওয়া যায়নি")});
    EXPECT_EQ(WidgetEnv::visibleTexts(loading.get()), QStringList{QStringLiteral("লোড হচ্ছে, অপেক্ষা করুন...")});
    EXPECT_EQ(WidgetEnv::visibleTexts(custom.get()), QStringList{QStringLiteral("ডাউনলোড হচ্ছে")});
    auto *emptyAnim = empty->findChild<LottieView *>();
    auto *loadingAnim = loading->findChild<LottieView *>();
    // Both pointers are dereferenced below, so a missing animation has to end the test.
    ASSERT_TRUE(emptyAnim && loadingAnim);
    EXPECT_TRUE(emptyAnim->isLoaded());
    EXPECT_EQ(emptyAnim->width(), 84);
    EXPECT_TRUE(loadingAnim->isLoaded());
    EXPECT_EQ(loadingAnim->size(), QSize(240, 180));
}

TEST_F(SharedWidgets, ListTilesAreTappableCardsWithPlainText)
{
    int taps = 0;
    MenuListTile menu(QStringLiteral("<b>পোলিং এজেন্ট</b>"), QStringLiteral("তালিকা"), QStringLiteral("how_to_vote"),
                      std::nullopt, [&] { ++taps; });
    BasicListTile basic(QStringLiteral("রহিম উদ্দিন"), QStringLiteral("ঢাকা-১০, একটি খুব লম্বা ঠিকানা যা এক লাইনে আঁটবে না"),
                        QStringLiteral("র"), [&] { ++taps; });
    menu.resize(360, menu.sizeHint().height());
    basic.resize(360, basic.sizeHint().height());
    menu.show();
    basic.show();
    // text() returns the raw string in any format; it is the plain format that makes the tags
    // appear as characters instead of bold type.
    EXPECT_EQ(menu.titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(menu.titleLabel()->text(), QStringLiteral("<b>পোলিং এজেন্ট</b>"));
    QTest::mouseClick(menu.overlay(), Qt::LeftButton, {}, menu.overlay()->rect().center());
    QTest::mouseClick(basic.overlay(), Qt::LeftButton, {}, basic.overlay()->rect().center());
    EXPECT_EQ(taps, 2);
    // The subtitle keeps to one line.
    EXPECT_TRUE(basic.subtitleLabel()->shownText().endsWith(QChar(0x2026)));
    EXPECT_EQ(basic.avatarLabel()->text(), QStringLiteral("র"));
}

TEST_F(SharedWidgets, BottomSheetGivesBackItsValueOrNoneOnATapOutside)
{
    AnimationClock clock;
    WidgetEnv env;
    struct Case {
        const char *name;
        bool tapOutside;
    };
    for (const Case &c : std::vector<Case>{{"value", false}, {"tap outside", true}}) {
        // Two levels of optional: the outer one says whether the callback ran, the inner one
        // whether the sheet returned a value.
        std::optional<RouteResult> got;
        auto *content = new QWidget;
        content->setMinimumHeight(200);
        SheetFrame *frame = ModalBottomSheet::open(env.first, content, [&](const RouteResult &r) { got = r; });
        ASSERT_NE(frame, nullptr);
        // Lets the sheet finish sliding in, so that its geometry is the final one.
        clock.settle(500);
        EXPECT_EQ(env.stack()->topKind(), RouteKind::sheet) << c.name;
        EXPECT_EQ(frame->geometry().bottom(), env.navigator()->rect().bottom()) << c.name;
        EXPECT_LE(frame->height(), int(env.navigator()->height() * 0.85)) << c.name;
        if (c.tapOutside) {
            QWidget *layer = env.navigator()->topLayer();
            // The sheet stands on the bottom edge and covers at most 85 percent of the height, so
            // the top left corner is outside it.
            QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(5, 5));
        } else {
            routeBack(content, QVariant(QStringLiteral("ঢাকা")));
        }
        // Checked before the clock moves again: the result arrives at once and does not wait for
        // the closing animation.
        ASSERT_TRUE(got.has_value()) << c.name;
        EXPECT_EQ(got->has_value(), !c.tapOutside) << c.name;
        if (!c.tapOutside) {
            EXPECT_EQ((*got)->toString(), QStringLiteral("ঢাকা"));
        }
        EXPECT_EQ(env.stack()->top(), env.first) << c.name;
        // Both cases share one environment, so the old sheet must be gone before the next one
        // opens.
        clock.settle(400);
        WidgetEnv::settle();
    }
}

TEST_F(SharedWidgets, SheetIsLimitedTo85PercentOfTheWindow)
{
    AnimationClock clock;
    WidgetEnv env(QSize(800, 600));
    auto *tall = new QWidget;
    tall->setMinimumHeight(2000);
    SheetFrame *frame = ModalBottomSheet::open(env.first, tall);
    clock.settle(500);
    // The content asks for 2000 pixels, yet the frame stops at 600 * 0.85 = 510.
    EXPECT_EQ(frame->height(), int(600 * 0.85));
}
