/*
 * Puts the floating controls on the country map and keeps them in step with the shared map state.
 * The seat label and the back button run rebuild() once when made and again at each change
 * notification, and hide their child while no feature is selected. Taps go the other way: the back
 * button resets the state, and the zoom buttons move the camera through the state's map
 * controller. The painted parts share the white box and the shadow room of the overlay helpers.
 */
#include "widget/whole_country/whole_country_overlays.h"

#include "provider/app_root.h"
#include "provider/provider_whole_country_map.h"
#include "widget/map_overlay_cards.h"
#include "widget/material.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <functional>

namespace {

using MapOverlay::softShadow;

// A pill with an icon and a label that runs `action` on a tap.
class PillButton : public MapOverlay::ActionTarget
{
public:
    PillButton(QString icon, QString text, QColor color, std::function<void()> action)
        : ActionTarget(std::move(action)), m_icon(std::move(icon)), m_text(std::move(text)), m_color(color)
    {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        // The room for the shadow is kept as contents margins, from which sizeHint() and
        // paintEvent() both derive the pill, so the two agree on its size.
        const QMargins room = Material::shadowRoom(softShadow());
        setContentsMargins(room);
    }
    QString text() const { return m_text; }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(Material::font(12, 600));
        const QMargins room = contentsMargins();
        // Padding 16, icon 16, gap 6, the text, padding 16: a label 100 wide gives 154, plus the
        // shadow room on both sides.
        return {16 + 16 + 6 + fm.horizontalAdvance(m_text) + 16 + room.left() + room.right(),
                40 + room.top() + room.bottom()};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).marginsRemoved(contentsMargins());
        // The returned path is the outline of the box, so the hover tint below keeps to the
        // rounded shape.
        const QPainterPath path = MapOverlay::paintWhiteBox(p, box, 20);
        if (hovered())
            p.fillPath(path, QColor(0x19, 0x76, 0xD2, 20));
        p.setPen(m_color);
        p.setFont(Material::iconFont(16));
        const QRectF iconBox(box.left() + 16, box.top(), 16, box.height());
        p.drawText(iconBox, Qt::AlignCenter, m_icon);
        p.setFont(Material::font(12, 600));
        // Matches the sum in sizeHint(): in a box from 0 to 154 the icon covers 16 to 32 and the
        // text gets 38 to 138, its full 100.
        p.drawText(QRectF(iconBox.right() + 6, box.top(), box.right() - iconBox.right() - 6 - 16, box.height()),
                   Qt::AlignVCenter | Qt::AlignLeft, m_text);
    }

private:
    QString m_icon;
    QString m_text;
    QColor m_color;
};

} // namespace

// ---------------------------------------------------------------- seat label

WholeCountryConstituencyInfo::WholeCountryConstituencyInfo(QWidget *parent)
    : QWidget(parent), m_state(AppRoot::read<ProviderWholeCountryMap>())
{
    setObjectName(QStringLiteral("wholeCountryConstituencyInfo"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The call also fills in m_name, which must not be used before it.
    m_card = MapOverlay::seatNameCard(m_name, 16, 8);
    m_name->setWordWrap(true);
    outer->addWidget(m_card);
    connect(&m_state, &ProviderBase::changed, this, &WholeCountryConstituencyInfo::rebuild);
    rebuild();
}

// Without a selection the old name stays in the label, which does no harm because the card around
// it is hidden.
void WholeCountryConstituencyInfo::rebuild()
{
    if (m_state.selectedFeature)
        m_name->setText(m_state.selectedFeature->name());
    m_card->setVisible(m_state.selectedFeature.has_value());
    // Tells the layout around this widget that its size hint has changed with the card's
    // visibility.
    updateGeometry();
}

// ---------------------------------------------------------------- back button

WholeCountryBackButton::WholeCountryBackButton(QWidget *parent)
    : QWidget(parent), m_state(AppRoot::read<ProviderWholeCountryMap>())
{
    setObjectName(QStringLiteral("wholeCountryBackButton"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *state = &m_state;
    m_button = new PillButton(QStringLiteral("arrow_back"), QStringLiteral("Back to All Constituencies"),
                              QColor::fromRgba(0xFF1976D2), [state] { state->resetMap(); });
    m_button->setObjectName(QStringLiteral("backToAllConstituencies"));
    outer->addWidget(m_button);
    connect(&m_state, &ProviderBase::changed, this, &WholeCountryBackButton::rebuild);
    rebuild();
}

void WholeCountryBackButton::rebuild()
{
    m_button->setVisible(m_state.selectedFeature.has_value());
    updateGeometry();
}

// ---------------------------------------------------------------- zoom buttons

WholeCountryZoomControl::WholeCountryZoomControl(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("wholeCountryZoomControl"));
    ProviderWholeCountryMap *state = &AppRoot::read<ProviderWholeCountryMap>();
    // Both buttons go through zoomBy() and differ only in the sign of the step.
    const auto buttons = MapOverlay::addZoomButtons(this, [state] { zoomBy(*state, 1.0); },
                                                    [state] { zoomBy(*state, -1.0); });
    m_plus = buttons.plus;
    m_minus = buttons.minus;
}

void WholeCountryZoomControl::zoomBy(ProviderWholeCountryMap &state, double step)
{
    const auto camera = state.mapController.camera();
    if (!camera)
        return; // no map view has been laid out yet
    // The centre is kept and the rotation is set to 0, so a step also turns a rotated map back.
    // From zoom 7 a step of 1.0 asks for 8; no limit is applied here.
    state.mapController.moveAndRotate(camera->center, camera->zoom + step, 0);
}

void WholeCountryZoomControl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = MapOverlay::boxWithin(rect());
    MapOverlay::paintWhiteBox(p, box, 20);
    // The divider between the buttons. QRect::bottom() is the last row inside the button, so a
    // plus button with top 10 and height 40 ends at 49 and the line lies at 50.
    p.fillRect(QRectF(box.left(), m_plus->geometry().bottom() + 1, box.width(), 1), QColor::fromRgba(0xFFEEEEEE));
}
