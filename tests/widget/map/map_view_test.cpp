/*
 * Drives a shown MapView with mouse, wheel and key events and checks what reaches the controller's
 * camera and the tap and hover callbacks. Input takes two paths: events sent to window() go
 * through Qt's search for the widget under the pointer, while those sent to the view reach it
 * directly with buttons and modifiers set by hand. Taps are held back until the double-click
 * interval is over, which the tests pass by advancing a ManualDelay. The last tests render at once
 * with renderNow() and read pixels from a grab of the view.
 */
#include "platform/map/map_controller.h"
#include "support/manual_delay.h"
#include "widget/map/map_view.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A view of 800×600 around the default camera with one square seat in the middle, and
// what its callbacks received.
class MapViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MapOptions options;
        options.onTap = [this](const QPointF &screen, const LatLng &point) { taps.append({screen, point}); };
        options.onHover = [this](const LatLng &point) { hovers.append(point); };
        view = std::make_unique<MapView>(&controller, options);
        view->resize(800, 600);
        // The view is shown, made active and given a round of events before any test runs, since
        // the camera comes into being with the layout and the tests dereference it.
        view->show();
        QApplication::setActiveWindow(view.get());
        QCoreApplication::processEvents();
        view->setPolygons({MapPolygon{.points = square, .fillColor = QColor(21, 101, 192, 178),
                                      .borderColor = QColor(0xFF1565C0), .borderWidth = 1.5}});
    }
    // The callbacks append to taps and hovers, which are declared after the view and would be
    // destroyed before it. Releasing the view here lets it go while everything it refers to still
    // exists.
    void TearDown() override { view.reset(); }

    QWindow *window() const { return view->windowHandle(); }
    // Goes one past the interval, so that a tap held back for exactly that time is due.
    void waitOutDoubleClick() { delay.advance(QApplication::doubleClickInterval() + 1); }
    double zoom() const { return controller.camera()->zoom; }
    void wheel(int notches, QPointF at = {400, 300})
    {
        // Sends one event per notch, as a real wheel does, so the zoom range is applied at every
        // step. A positive count zooms in.
        for (int i = 0; i < std::abs(notches); ++i) {
            QWheelEvent event(at, view->mapToGlobal(at), QPoint(), QPoint(0, notches > 0 ? 120 : -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view.get(), &event);
        }
    }

    struct Tap {
        QPointF screen;
        LatLng point;
    };
    const GeoFeatureModel::Ring square{{23.5, 90.2}, {23.5, 90.6}, {23.9, 90.6}, {23.9, 90.2}, {23.5, 90.2}};
    ManualDelay delay;
    MapController controller;
    std::unique_ptr<MapView> view;
    QList<Tap> taps;
    QList<LatLng> hovers;
};

bool insideSquare(const LatLng &p)
{
    return p.latitude > 23.5 && p.latitude < 23.9 && p.longitude > 90.2 && p.longitude < 90.6;
}

} // namespace

TEST_F(MapViewTest, LayoutMakesTheInitialCamera)
{
    ASSERT_TRUE(controller.camera());
    EXPECT_EQ(controller.camera()->center, (LatLng{23.7, 90.4}));
    EXPECT_EQ(controller.camera()->zoom, 7);
    EXPECT_EQ(controller.camera()->size, QSizeF(800, 600));
}

TEST_F(MapViewTest, AClickGivesOneTapAfterTheDoubleClickInterval)
{
    // The square is about 36 px wide at zoom 7, around the middle of the view.
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(408, 294));
    EXPECT_TRUE(taps.isEmpty()) << "not before the double-click interval";
    waitOutDoubleClick();
    ASSERT_EQ(taps.size(), 1);
    EXPECT_EQ(taps[0].screen, QPointF(408, 294));
    EXPECT_TRUE(insideSquare(taps[0].point));
    EXPECT_EQ(zoom(), 7);
    // Waiting a second time shows that the tap is not delivered again.
    waitOutDoubleClick();
    EXPECT_EQ(taps.size(), 1);
}

TEST_F(MapViewTest, TapPointFollowsTheRotation)
{
    controller.rotate(30);
    // The point is well away from the centre on purpose: the centre stays where it is at any
    // rotation and would not show a tap computed without the turn.
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(600, 120));
    waitOutDoubleClick();
    ASSERT_EQ(taps.size(), 1);
    const QPointF back = controller.camera()->latLngToScreen(taps[0].point);
    EXPECT_NEAR(back.x(), 600, 1e-6);
    EXPECT_NEAR(back.y(), 120, 1e-6);
}

TEST_F(MapViewTest, DoubleClickZoomsInOneLevelAndIsNoTap)
{
    // A double click begins with an ordinary click, so the tap already held back for it has to be
    // discarded.
    QTest::mouseDClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(400, 300));
    waitOutDoubleClick();
    EXPECT_TRUE(taps.isEmpty());
    EXPECT_DOUBLE_EQ(zoom(), 8);
}

TEST_F(MapViewTest, DoubleClickAtFifteenAndAHalfEndsAtSixteen)
{
    controller.move({23.7, 90.4}, 15.5);
    QTest::mouseDClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(400, 300));
    // One level up from 15.5 would be 16.5, which is past the end of the range.
    EXPECT_DOUBLE_EQ(zoom(), 16);
}

TEST_F(MapViewTest, ADragPansAndIsNoTap)
{
    const LatLng before = controller.camera()->center;
    QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, QPoint(400, 300));
    // Ten moves of 10 px each, as a hand would make them, take the pointer 100 px to the right.
    for (int x = 410; x <= 500; x += 10)
        QTest::mouseMove(window(), QPoint(x, 300));
    QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, QPoint(500, 300));
    waitOutDoubleClick();
    EXPECT_TRUE(taps.isEmpty());
    // Pulling the map to the right brings its western part into view, so the centre's longitude
    // falls.
    EXPECT_LT(controller.camera()->center.longitude, before.longitude) << "the map moved with the pointer";
}

TEST_F(MapViewTest, HoverOnlyWithoutAPressedButton)
{
    QTest::mouseMove(window(), QPoint(400, 300));
    ASSERT_FALSE(hovers.isEmpty());
    EXPECT_TRUE(insideSquare(hovers.back()));
    hovers.clear();

    QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    hovers.clear(); // the pointer's way to the press point was a hover
    // Built by hand so that the move states that the left button is held down.
    QMouseEvent drag(QEvent::MouseMove, QPointF(150, 120), view->mapToGlobal(QPointF(150, 120)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &drag);
    EXPECT_TRUE(hovers.isEmpty());
    // Lets the button go so that the press does not outlast the test.
    QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 120));
}

TEST_F(MapViewTest, WheelZoomsAboutThePointerAndStopsAtTheRange)
{
    const QPointF pointer(650, 150);
    const LatLng under = controller.camera()->screenToLatLng(pointer);
    wheel(1, pointer);
    // One notch is half a level.
    EXPECT_DOUBLE_EQ(zoom(), 7.5);
    const QPointF still = controller.camera()->latLngToScreen(under);
    EXPECT_NEAR(still.x(), pointer.x(), 1e-6);
    EXPECT_NEAR(still.y(), pointer.y(), 1e-6);

    // From 7.5 the end at 16 is reached after 17 notches, and from there 6 is reached after 20, so
    // both runs go well past the limits.
    wheel(40);
    EXPECT_DOUBLE_EQ(zoom(), 16);
    wheel(-60);
    EXPECT_DOUBLE_EQ(zoom(), 6);
}

TEST_F(MapViewTest, ArrowKeysPan)
{
    const LatLng before = controller.camera()->center;
    QTest::keyClick(view.get(), Qt::Key_Right);
    EXPECT_GT(controller.camera()->center.longitude, before.longitude);
    QTest::keyClick(view.get(), Qt::Key_Up);
    EXPECT_GT(controller.camera()->center.latitude, before.latitude);
}

TEST_F(MapViewTest, CtrlAndPointerMoveRotates)
{
    QTest::mouseMove(window(), QPoint(600, 300));
    QTest::keyPress(window(), Qt::Key_Control);
    // Seen from the centre at (400, 300), this point lies due right and the next one, (400, 500),
    // straight below. On a screen whose y grows downwards that is a quarter turn clockwise, hence
    // a rotation of 90.
    QMouseEvent first(QEvent::MouseMove, QPointF(600, 300), view->mapToGlobal(QPointF(600, 300)), Qt::NoButton,
                      Qt::NoButton, Qt::ControlModifier);
    QApplication::sendEvent(view.get(), &first);
    QMouseEvent second(QEvent::MouseMove, QPointF(400, 500), view->mapToGlobal(QPointF(400, 500)), Qt::NoButton,
                       Qt::NoButton, Qt::ControlModifier);
    QApplication::sendEvent(view.get(), &second);
    EXPECT_NEAR(controller.camera()->rotation, 90, 1e-6);
}

TEST_F(MapViewTest, ACornerCardTakesItsClicksAnEmptyCornerLetsThemThrough)
{
    auto *card = new QWidget;
    auto *column = new QVBoxLayout(card);
    column->addWidget(new QLabel(QStringLiteral("Dhaka-03")));
    card->setAutoFillBackground(true);
    view->addOverlay(card, Qt::AlignTop | Qt::AlignLeft, 8);
    auto *empty = new QWidget; // a card with nothing to show
    view->addOverlay(empty, Qt::AlignTop | Qt::AlignRight, 8);
    QCoreApplication::processEvents();
    ASSERT_FALSE(card->geometry().isEmpty());
    // A widget with neither content nor layout has no size to ask for, so it must take up no space
    // and catch no clicks.
    EXPECT_TRUE(empty->geometry().isEmpty());

    const QPoint onCard = card->geometry().center();
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, onCard);
    waitOutDoubleClick();
    EXPECT_TRUE(taps.isEmpty());
    hovers.clear();
    // Moves one pixel on from the click, so that there is a real movement to report.
    QTest::mouseMove(window(), onCard + QPoint(1, 1));
    EXPECT_TRUE(hovers.isEmpty()) << "no hover over the card";

    // Lies 10 px from the right edge and 12 px from the top, just inside the 8 px margin, where a
    // card with content would have taken the click.
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(790, 12));
    waitOutDoubleClick();
    EXPECT_EQ(taps.size(), 1);
}

TEST_F(MapViewTest, ANewViewOnTheSameControllerKeepsTheCamera)
{
    // The camera lives in the controller and outlasts the view. The new view's options name
    // another centre and zoom, which would show up below if they were applied; only the size is to
    // come from the new view.
    controller.moveAndRotate({22.3, 91.8}, 10.25, 15);
    view.reset();
    MapOptions options;
    options.limits.initialCenter = {0, 0};
    options.limits.initialZoom = 12;
    view = std::make_unique<MapView>(&controller, options);
    view->resize(640, 480);
    view->show();
    QCoreApplication::processEvents();
    const MapCamera cam = *controller.camera();
    EXPECT_EQ(cam.center, (LatLng{22.3, 91.8}));
    EXPECT_EQ(cam.zoom, 10.25);
    EXPECT_EQ(cam.rotation, 15);
    EXPECT_EQ(cam.size, QSizeF(640, 480));
}

TEST_F(MapViewTest, TheFrameShowsThePolygonAndFollowsTheCamera)
{
    view->renderNow();
    EXPECT_TRUE(view->frameIsCurrent());
    EXPECT_EQ(view->layerCache().lastDrawnCount(), 1);
    const QImage shot = view->grab().toImage();
    const QColor middle = shot.pixelColor(400, 300);
    // The fill covers 178/255 of the grey 224 beneath, so the blend has red near 82 and blue near
    // 202.
    EXPECT_GT(middle.blue(), middle.red()) << "blue fill over the grey background";
    EXPECT_EQ(shot.pixelColor(20, 20), QColor(0xE0, 0xE0, 0xE0));

    // At zoom 7 a degree of longitude is about 91 px, so moving 8.6° east puts the square some 780
    // px to the left of the centre, while the view reaches only 400 px.
    controller.move({23.7, 99.0}, 7); // the square leaves the view and the margin drawn around it
    EXPECT_FALSE(view->frameIsCurrent());
    view->renderNow();
    EXPECT_EQ(view->layerCache().lastDrawnCount(), 0) << "culled";
}

TEST_F(MapViewTest, TheCreditIsDrawnAlongTheBottomEdge)
{
    // With no polygons the bottom edge is plain background, and the check below confirms that
    // before the credit is set.
    view->setPolygons({});
    view->renderNow();
    EXPECT_EQ(view->grab().toImage().pixelColor(400, 595), QColor(0xE0, 0xE0, 0xE0));
    view->setCredit(QStringLiteral("© OpenStreetMap contributors"));
    // No renderNow() is needed after setCredit(): the text must show in the next grab.
    const QImage shot = view->grab().toImage();
    EXPECT_NE(shot.pixelColor(400, 595), QColor(0xE0, 0xE0, 0xE0));
    // At 40 px above the bottom edge the background is untouched, so the credit stays a narrow
    // strip.
    EXPECT_EQ(shot.pixelColor(400, 560), QColor(0xE0, 0xE0, 0xE0));
}
