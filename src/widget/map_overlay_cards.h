#pragma once

// What the overlays of the overview map and the whole-country map share: the soft
// shadow of their white cards, the cards themselves, a tap target that runs an action and
// the plus/minus zoom pill.
#include "theme/shadow.h"
#include "widget/hover_tap_widget.h"

#include <QMargins>
#include <QPainterPath>
#include <QRectF>
#include <functional>
#include <vector>

class Card;
class QLabel;
class QPainter;

namespace MapOverlay {

// The light shadow under every card laid over a map.
std::vector<BoxShadow> softShadow();

// A white card with the soft shadow and corners of `radius`.
Card *whiteCard(qreal radius);

// The margins that lay an overlay over a map with its box 8 from the map's edges, the room
// it keeps around the box for its shadow (`shadowRoom`; the soft shadow's when not given)
// taken off them. A margin may be below zero: a shadow reaching further than 8 is cut at
// the map's edge.
QMargins overlayMargins();
QMargins overlayMargins(const QMargins &shadowRoom);

// `rect` less the room the soft shadow takes around a box.
QRectF boxWithin(const QRect &rect);

// Paints the soft shadow and a white rounded box; returns the box's outline (for a hover tint).
QPainterPath paintWhiteBox(QPainter &painter, const QRectF &box, qreal radius);

// A white card with the chosen seat's name (object name "seatName") over "Constituency";
// `name` receives the name label.
Card *seatNameCard(QLabel *&name, int verticalPadding, int spacing);

// A custom-painted tap target that runs its action (if it has one) on a tap.
class ActionTarget : public HoverTapWidget
{
public:
    explicit ActionTarget(std::function<void()> action, QWidget *parent = nullptr);

protected:
    bool hasAction() const { return bool(m_action); }
    void tapped() override;

private:
    std::function<void()> m_action;
};

// One half of the zoom pill: an icon that tints on hover, the tint rounded like the pill's
// end on the button's own side.
class ZoomButton : public ActionTarget
{
public:
    enum class End { Top, Bottom };
    ZoomButton(QString icon, End end, std::function<void()> action);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_icon;
    End m_end;
};

// A 12×12 party colour swatch; corners of `radius` (6 or more draws a disc).
class Swatch : public QWidget
{
public:
    Swatch(QColor colour, qreal radius, QWidget *parent = nullptr);
    QColor colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_colour;
    qreal m_radius;
};

struct ZoomButtons
{
    QWidget *plus;
    QWidget *minus;
};

// Lays the plus ("zoomIn") and minus ("zoomOut") buttons in a column into `host`, inside
// the soft shadow's room with a one-pixel gap for the divider; the host paints the pill.
ZoomButtons addZoomButtons(QWidget *host, std::function<void()> zoomIn, std::function<void()> zoomOut);

} // namespace MapOverlay
