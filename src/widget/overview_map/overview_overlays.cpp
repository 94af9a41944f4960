/*
 * Builds and paints the controls laid over the overview maps, which work on one shared
 * ProviderOverviewMap. The parts derived from OverviewOverlay end their construction with
 * follow(), which ties rebuild() to the state's change signal and runs it once, so the widgets
 * rebuild() touches must exist by then. Taps go the other way, into navigateToBreadcrumb, goBack
 * or zoomBy, and the trail and the back button change only when a later notification brings new
 * content. Both compare that content with what they show before touching a widget. Widgets taken
 * down go through deleteLater, because a rebuild can start inside a tap on one of them.
 */
#include "widget/overview_map/overview_overlays.h"

#include "provider/app_root.h"
#include "provider/provider_overview_map.h"
#include "service/global_function.h"
#include "service/local_function.h"
#include "service/print.h"
#include "widget/map_overlay_cards.h"
#include "widget/material.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <functional>

namespace {

using MapOverlay::softShadow;
using MapOverlay::whiteCard;

// Blue marks the current breadcrumb entry and the compass, grey the earlier entries.
const QColor blue = QColor::fromRgba(0xFF1565C0u);
const QColor grey = QColor::fromRgba(0xFF757575u);

// A text with an optional icon that runs `action` on a tap; its background eases between
// two colours over 200 ms.
class PillEntry : public MapOverlay::ActionTarget
{
public:
    PillEntry(QString icon, QString text, QColor color, QColor background, std::function<void()> action,
              int fontSize = 12)
        : ActionTarget(std::move(action)), m_icon(std::move(icon)), m_text(std::move(text)), m_color(color),
          m_fontSize(fontSize)
    {
        // Without an action the entry is plain text: no hand cursor here and no hover tint in
        // paintEvent.
        if (hasAction())
            setCursor(Qt::PointingHandCursor);
        auto *fade = new QVariantAnimation(this);
        fade->setDuration(200);
        // The start has the same red, green and blue with alpha 0, so only the opacity changes.
        // Qt::transparent is black with alpha 0 and would darken the colour on its way in.
        fade->setStartValue(QColor(background.red(), background.green(), background.blue(), 0));
        fade->setEndValue(background);
        connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_background = v.value<QColor>();
            update();
        });
        // A paint may come before the animation's first tick, so the member already holds the
        // clear start colour. A background with alpha 0, as the back button passes, has nothing to
        // ease towards: it is taken as it is and the animation is deleted unstarted.
        m_background = background.alpha() ? fade->startValue().value<QColor>() : background;
        if (background.alpha())
            fade->start(QAbstractAnimation::DeleteWhenStopped);
        else
            delete fade;
    }
    QString text() const { return m_text; }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(Material::font(m_fontSize, 600));
        // The 16 is the icon's box and the 6 its gap to the text, the same figures paintEvent
        // uses. A text 80 wide with an icon gives 10 + 22 + 80 + 10 = 122; without one, 100.
        const int icon = m_icon.isEmpty() ? 0 : 16 + 6;
        return {10 + icon + fm.horizontalAdvance(m_text) + 10, 28};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 14, 14);
        p.fillPath(path, m_background);
        if (hasAction() && hovered())
            p.fillPath(path, QColor(0, 0, 0, 14));
        int x = 10;
        p.setPen(m_color);
        if (!m_icon.isEmpty()) {
            p.setFont(Material::iconFont(16));
            p.drawText(QRect(x, 0, 16, height()), Qt::AlignCenter, m_icon);
            x += 16 + 6;
        }
        p.setFont(Material::font(m_fontSize, 600));
        // Leaves the padding of sizeHint at the right end: in an entry 122 wide with an icon, x is
        // 32 here and the text gets 122 - 32 - 10 = 80, its full advance.
        p.drawText(QRect(x, 0, width() - x - 10, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
    }

private:
    QString m_icon;
    QString m_text;
    QColor m_color;
    QColor m_background;
    int m_fontSize;
};

// Empties a layout, nested ones included, but keeps the layout itself for refilling. A layout does
// not own its widgets, so they are released separately from the items that held them.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        else if (QLayout *l = item->layout())
            clearLayout(l);
        // takeAt passed ownership to the caller. For a nested layout the item is the layout object
        // itself, so this frees it too, after the recursive call has emptied it.
        delete item;
    }
}

// Reads the rows through the layout and not through the card's children: rows that clearLayout has
// taken out may still be children until their deferred deletion, and must not be reported.
QStringList cardLines(const QLayout *rows)
{
    QStringList out;
    for (int i = 0; i < rows->count(); ++i)
        if (QWidget *w = rows->itemAt(i)->widget()) {
            QStringList parts;
            // Labels come in the order they joined the row, the name before the figure, which
            // gives a line such as "ABC 41.5%".
            for (QLabel *l : w->findChildren<QLabel *>())
                parts << l->text();
            out << parts.join(QLatin1Char(' '));
        }
    return out;
}

// An icon on a disc of its own colour, `inset` between the icon and the disc's edge.
class IconDisc : public QWidget
{
public:
    IconDisc(QString icon, int size, int inset, QColor colour, QColor disc)
        : m_icon(std::move(icon)), m_size(size), m_colour(colour), m_disc(disc)
    {
        setObjectName(QStringLiteral("iconDisc"));
        // The inset counts on both sides: an icon of 12 with an inset of 3 makes a disc of 18.
        setFixedSize(size + 2 * inset, size + 2 * inset);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_disc);
        p.drawEllipse(QRectF(rect()));
        // The disc was drawn with no pen to avoid an outline; text takes the pen's colour, so it
        // has to be set again before the icon.
        p.setPen(m_colour);
        p.setFont(Material::iconFont(m_size));
        p.drawText(rect(), Qt::AlignCenter, m_icon);
    }

private:
    QString m_icon;
    int m_size;
    QColor m_colour;
    QColor m_disc;
};

// The highlight of the current entry. Other entries use this same colour with alpha 0, so a fade
// changes the opacity alone.
const QColor currentBackground = QColor::fromRgba(0xFFE3F2FDu);
// Shared by the entries, the compass and the scroller, so that they line up in one row and the
// bar's height can be worked out from it.
constexpr int entryHeight = 28;

} // namespace

// ---------------------------------------------------------------- breadcrumb entry

BreadcrumbEntry::BreadcrumbEntry(QString text, bool current, std::function<void()> action)
    : m_text(std::move(text)), m_action(std::move(action))
{
    setObjectName(QStringLiteral("entry"));
    m_fade.setDuration(200);
    m_fade.setEasingCurve(QEasingCurve::Linear);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_background = v.value<QColor>();
        update();
    });
    // Gives the entry its name and first background without a fade; m_background is an invalid
    // colour until this has run.
    setCurrent(current, false);
    // The size is fixed at once because Map1Breadcrumb::fixedWidth() reads width() from the
    // current entry, possibly before any layout pass. The text never changes afterwards, so the
    // size stays right.
    setFixedSize(sizeHint());
}

QColor BreadcrumbEntry::textColour() const
{
    return m_current ? blue : grey;
}

// Switches the role of an entry that may already be on screen. The text colour follows m_current
// at the next paint, while the background either fades or jumps to its target.
void BreadcrumbEntry::setCurrent(bool current, bool animate)
{
    m_current = current;
    setObjectName(current ? QStringLiteral("currentEntry") : QStringLiteral("entry"));
    QColor target = currentBackground;
    if (!current)
        target.setAlpha(0);
    // A fade still running is stopped first, or its next tick would overwrite the background set
    // below. A new fade then starts from the colour reached so far, so a quick change back does
    // not jump.
    m_fade.stop();
    // An entry that already has its target look starts no animation, which matters because
    // showTrail calls this for all the entries it keeps.
    if (animate && target != m_background) {
        m_fade.setStartValue(m_background);
        m_fade.setEndValue(target);
        m_fade.start();
    } else {
        m_background = target;
    }
    update();
}

QSize BreadcrumbEntry::sizeHint() const
{
    // Padding of 10 at both ends, matched by the adjusted rectangle in paintEvent: a text 50 wide
    // makes an entry of 70 by 28.
    return {10 + QFontMetrics(Material::font(12, 600)).horizontalAdvance(m_text) + 10, entryHeight};
}

void BreadcrumbEntry::tapped()
{
    // The current entry is the level already shown, so a tap on it does nothing.
    if (!m_current && m_action)
        m_action();
}

void BreadcrumbEntry::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(path, m_background);
    p.setPen(textColour());
    p.setFont(Material::font(12, 600));
    p.drawText(rect().adjusted(10, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

// ---------------------------------------------------------------- base

OverviewOverlay::OverviewOverlay(QWidget *parent) : QWidget(parent), m_state(AppRoot::read<ProviderOverviewMap>()) {}

// Must be called from the constructor of the concrete class, after its widgets are made: rebuild()
// is pure virtual in this class, and the first call happens right here. With `this` as the
// connection's context, the connection ends with the overlay.
void OverviewOverlay::follow()
{
    connect(&m_state, &ProviderBase::changed, this, [this] { rebuild(); });
    rebuild();
}

// ---------------------------------------------------------------- breadcrumb

Map1Breadcrumb::Map1Breadcrumb(QWidget *parent) : OverviewOverlay(parent)
{
    setObjectName(QStringLiteral("Map1Breadcrumb"));
    m_outer = new QHBoxLayout(this);
    // The shadow's room lies outside the white box and the second set of margins inside it. The
    // box is therefore 6 + 28 + 6 = 40 high, as high as the selection pill.
    m_outer->setContentsMargins(Material::shadowRoom(softShadow()) + QMargins(10, 6, 6, 6));
    m_outer->setSpacing(0);
    auto *compass = Material::plainLabel(QStringLiteral("explore"), Material::iconFont(18), blue);
    compass->setObjectName(QStringLiteral("compass"));
    compass->setAlignment(Qt::AlignCenter);
    compass->setFixedSize(18, entryHeight);
    m_outer->addWidget(compass);
    m_outer->addSpacing(6);
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row fills the viewport when there is room to spare, but is not squeezed below its
    // minimum size; what sticks out becomes the scroll range.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFixedHeight(entryHeight);
    // It takes what the bar has left (the bar's width is ours to set, see sizeHint), down to nothing.
    m_scroll->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Wheel events reach the viewport, not the scroll area, so the filter has to sit there.
    m_scroll->viewport()->installEventFilter(this);
    // A style sheet also applies to child widgets, so the row set below is transparent too and the
    // white box painted by the bar shows through.
    m_scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    m_row = new QWidget;
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(0);
    m_scroll->setWidget(m_row);
    m_outer->addWidget(m_scroll, 1);
    QScrollBar *bar = m_scroll->horizontalScrollBar();
    // The range is known only after layout, so moving to the end waits for this signal. The flag
    // tells the valueChanged handler that the move is the bar's own and not the user's.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int max) {
        if (m_followEnd) {
            m_scrolling = true;
            bar->setValue(max);
            m_scrolling = false;
        }
    });
    // A scroll by the user away from the end stops the following, and a scroll back to the end
    // resumes it.
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        if (!m_scrolling)
            m_followEnd = value == bar->maximum();
    });
    follow();
}

// The compass, the current entry and the bar's own margins: what never scrolls.
int Map1Breadcrumb::fixedWidth() const
{
    const QMargins m = m_outer->contentsMargins();
    const int current = m_entries.isEmpty() ? 0 : m_entries.last()->width();
    // The 18 and 6 repeat the compass width and the spacing set in the constructor, so a change
    // there has to be made here as well. The margins are read from the layout and already include
    // the shadow's room.
    return m.left() + 18 + 6 + current + m.right();
}

QSize Map1Breadcrumb::minimumSizeHint() const
{
    const QMargins m = m_outer->contentsMargins();
    return {fixedWidth(), m.top() + entryHeight + m.bottom()};
}

QSize Map1Breadcrumb::sizeHint() const
{
    // As wide as the trail, within the room the selection pill leaves beside the bar.
    const int wanted = fixedWidth() + m_row->sizeHint().width();
    // Without a parent there is nothing to fit into, and the bar asks for its full width.
    int room = wanted;
    if (QWidget *map = parentWidget()) {
        // Both cards' outer margins and a gap of 4 between them.
        const QMargins margins = MapOverlay::overlayMargins();
        room = map->width() - margins.left() - margins.right() - 4;
        // The pill is found by the object name its constructor sets, so the two strings must stay
        // equal. A hidden pill takes no room from the bar.
        for (QWidget *pill : map->findChildren<QWidget *>(QStringLiteral("Map1SelectionInfo"), Qt::FindDirectChildrenOnly))
            if (pill->isVisible())
                room -= pill->sizeHint().width();
    }
    // The limit to `room` comes first and the minimum last, so the current entry wins over the
    // room. With a fixed part of 150 and a row of 200, a room of 300 gives 300 and leaves 150 to
    // the scroller; a room of 120 still gives 150.
    return {std::max(minimumSizeHint().width(), std::min(wanted, room)), minimumSizeHint().height()};
}

void Map1Breadcrumb::rebuild()
{
    // Notifications come at every area border the pointer crosses: only a new trail
    // changes the bar, so highlights and the scroll position stay as they are.
    const QStringList trail = m_state.breadcrumb();
    // Two empty trails also compare equal, so the second test lets the first call through even
    // when the trail is empty.
    if (trail == m_trail && !m_entries.isEmpty())
        return;
    showTrail(trail);
}

// Turns the old trail into the new one by keeping their common start. From "Country" › division ›
// district back to "Country" › division, `kept` is 2: the district goes, and the division entry
// moves from the scroller to the bar while its highlight fades in.
void Map1Breadcrumb::showTrail(const QStringList &trail)
{
    // Entries that stay (same place, same text) are kept, so that a change of highlight
    // can fade; the rest go, and new ones show their final look at once.
    qsizetype kept = 0;
    while (kept < m_entries.size() && kept < trail.size() && m_entries[kept]->text() == trail[kept])
        ++kept;
    // The last entry sits directly in the bar and the others in the scroller's row. It has to
    // leave the bar before the list shrinks, since after that last() may be another entry.
    if (!m_entries.isEmpty())
        m_outer->removeWidget(m_entries.last());
    while (m_entries.size() > kept) {
        BreadcrumbEntry *gone = m_entries.takeLast();
        // Hidden at once because the deletion is deferred. The deferral is needed when the tap on
        // this very entry caused the change: its handler is still running.
        gone->hide();
        gone->deleteLater();
    }
    // The separators go; the kept entries are laid out again below.
    while (QLayoutItem *item = m_rowLayout->takeAt(0)) {
        // Only separators are deleted here. Kept entries merely lose their place in the layout,
        // and dropped ones were already given to deleteLater above.
        if (QWidget *w = item->widget(); w && w->objectName() == QLatin1String("separator"))
            w->deleteLater();
        delete item;
    }
    for (qsizetype i = 0; i < trail.size(); ++i) {
        const bool current = i == trail.size() - 1;
        if (i < kept) {
            // Called even when the role stays the same; setCurrent then finds the background
            // already right and does not animate.
            m_entries[i]->setCurrent(current, true);
            continue;
        }
        ProviderOverviewMap *state = &m_state;
        const int index = int(i);
        // The action captures the state and the position in the trail, not the entry or the bar.
        // The position stays valid because an entry is kept only while it and those before it are
        // unchanged.
        m_entries.append(new BreadcrumbEntry(trail[i], current, [state, index] {
            Print::guarded("Breadcrumb", [&] { state->navigateToBreadcrumb(index); });
        }));
    }
    // Stops one short of the end: the last entry goes into the bar itself below, so it stays in
    // view however far the others scroll. Each earlier entry is followed by one separator.
    for (qsizetype i = 0; i + 1 < m_entries.size(); ++i) {
        m_rowLayout->addWidget(m_entries[i]);
        auto *separator = Material::plainLabel(QStringLiteral("chevron_right"), Material::iconFont(16),
                                               QColor::fromRgba(0xFFBDBDBDu));
        separator->setObjectName(QStringLiteral("separator"));
        separator->setContentsMargins(2, 0, 2, 0);
        m_rowLayout->addWidget(separator);
    }
    if (!m_entries.isEmpty())
        m_outer->addWidget(m_entries.last());
    for (BreadcrumbEntry *e : m_entries)
        e->show(); // moved between the scroller and the bar, an entry starts hidden
    // A single entry is the current one and lives in the bar, so there is nothing to scroll and
    // the scroller gives up its space.
    m_scroll->setVisible(m_entries.size() > 1);
    m_trail = trail;
    // A new trail shows the entries nearest the current one.
    m_followEnd = true;
    updateGeometry();
}

bool Map1Breadcrumb::eventFilter(QObject *watched, QEvent *event)
{
    // The trail has no vertical extent: the wheel, either way, scrolls it sideways.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint delta = wheel->angleDelta();
        // The axis with the larger movement decides, so a sideways gesture on a touchpad works
        // like a vertical wheel. Equal amounts go to the vertical axis.
        const int steps = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
        QScrollBar *bar = m_scroll->horizontalScrollBar();
        // One notch of an ordinary wheel is 120 and moves the trail by 40 pixels. Turning down
        // gives -120, so a value of 100 becomes 140, towards the current entry; the scroll bar
        // limits the result to its range.
        bar->setValue(bar->value() - steps / 120.0 * 40);
        // Reports the event as handled, so the scroll area does not scroll for the same turn
        // again.
        return true;
    }
    return OverviewOverlay::eventFilter(watched, event);
}

void Map1Breadcrumb::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = MapOverlay::boxWithin(rect());
    // Half the height as the radius rounds the ends into full semicircles.
    MapOverlay::paintWhiteBox(p, box, box.height() / 2);
}

// ---------------------------------------------------------------- selection pill

Map1SelectionInfo::Map1SelectionInfo(QWidget *parent) : OverviewOverlay(parent)
{
    setObjectName(QStringLiteral("Map1SelectionInfo"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_card = whiteCard(20);
    const QMargins room = m_card->boxMargins();
    // The card's height includes the room for its shadow, so that room is added to get a visible
    // pill of exactly 40.
    m_card->setFixedHeight(room.top() + 40 + room.bottom());
    auto *row = new QHBoxLayout(m_card);
    // The card keeps its layout inside the box already: the row takes only its padding.
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(8);
    auto *mark = new IconDisc(QStringLiteral("my_location"), 12, 3, QColor::fromRgba(0xFF388E3Cu),
                              QColor::fromRgba(0xFFC8E6C9u));
    row->addWidget(mark, 0, Qt::AlignVCenter);
    m_label = Material::plainLabel(QString(), Material::font(12, 600), QColor::fromRgba(0xFF424242u));
    m_label->setObjectName(QStringLiteral("selectionText"));
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    outer->addWidget(m_card);
    follow();
}

QString Map1SelectionInfo::text() const
{
    return m_label->text();
}

// The label changes the pill's width with its text. updateGeometry() tells a surrounding layout,
// and adjustSize() resizes the overlay itself when no layout does.
void Map1SelectionInfo::rebuild()
{
    m_label->setText(m_state.selectionText());
    updateGeometry();
    adjustSize();
}

// ---------------------------------------------------------------- back button

Map1BackButton::Map1BackButton(QWidget *parent) : OverviewOverlay(parent)
{
    setObjectName(QStringLiteral("Map1BackButton"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    follow();
}

QString Map1BackButton::text() const
{
    // The cast holds because rebuild() is the only place that sets m_button, and it stores a
    // PillEntry or null. The header cannot name that type, which is local to this source.
    return m_button ? static_cast<PillEntry *>(m_button)->text() : QString();
}

void Map1BackButton::rebuild()
{
    // An empty level text means there is nowhere to go back to, and then no button is made at all.
    const QString level = m_state.getBackLevelText();
    const QString wanted = level.isEmpty() ? QString() : QStringLiteral("Back to ") + level;
    // Keeps the button as it is while its wording is the same, so a notification does not replace
    // it under the pointer.
    if (text() == wanted && (m_button != nullptr) == !wanted.isEmpty())
        return;
    if (m_buttonCard) {
        m_column->removeWidget(m_buttonCard);
        // Deferred because goBack(), run from the pill's own tap, can lead here while that tap is
        // still being handled. The pill is a child of the card and goes with it, so both pointers
        // are cleared together.
        m_buttonCard->deleteLater();
        m_buttonCard = nullptr;
        m_button = nullptr;
    }
    if (!wanted.isEmpty()) {
        // The tap needs only the state, so the action holds no pointer to this overlay or to the
        // card that the tap may replace.
        ProviderOverviewMap *state = &m_state;
        auto *card = whiteCard(20);
        // A pill 40 high; the card keeps its layout inside the box, so the entry (28 high)
        // takes only its 6 of padding around it.
        const QMargins room = card->boxMargins();
        card->setFixedHeight(room.top() + 40 + room.bottom());
        auto *inner = new QVBoxLayout(card);
        inner->setContentsMargins(6, 6, 6, 6);
        auto *pill = new PillEntry(QStringLiteral("arrow_back"), wanted, QColor::fromRgba(0xFF1976D2u),
                                   QColor(Qt::transparent), [state] {
                                       Print::guarded("Back", [&] { state->goBack(); });
                                   });
        pill->setObjectName(QStringLiteral("backButton"));
        inner->addWidget(pill);
        m_column->addWidget(card);
        m_button = pill;
        m_buttonCard = card;
    }
    updateGeometry();
    adjustSize();
}

// ---------------------------------------------------------------- party cards

Map1PartyStatsCard::Map1PartyStatsCard(const QString &objectName, Look look, QWidget *parent)
    : OverviewOverlay(parent), m_look(std::move(look))
{
    // Builds the frame, the title and an empty list of rows; showParties() fills the list. It does
    // not call follow(), since rebuild() is still pure virtual here: the derived constructors do
    // that.
    setObjectName(objectName);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_card = new Card;
    m_card->setBackground(Qt::white);
    m_card->setRadius(12);
    m_card->setShadows(m_look.shadows);
    const QMargins room = m_card->boxMargins();
    // A fixed width adds padding and shadow room to the rows' width: the country card's 106
    // becomes 12 + 106 + 12 = 130 of visible box. With 0 the card is as wide as its contents ask.
    if (m_look.innerWidth > 0)
        m_card->setFixedWidth(room.left() + m_look.padding.left() + m_look.innerWidth + m_look.padding.right()
                              + room.right());
    auto *column = new QVBoxLayout(m_card);
    // The card keeps its layout inside the box already: the column takes only its padding.
    column->setContentsMargins(m_look.padding);
    column->setSpacing(0);
    auto *heading = Material::plainLabel(m_look.title, Material::font(12, 600), Material::scheme().onSurface);
    heading->setObjectName(QStringLiteral("cardTitle"));
    column->addWidget(heading);
    column->addSpacing(m_look.gapUnderTitle);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(m_look.gapBetweenRows);
    column->addLayout(m_rows);
    outer->addWidget(m_card);
}

QStringList Map1PartyStatsCard::lines() const
{
    return cardLines(m_rows);
}

QWidget *Map1PartyStatsCard::partyRow(const PartyStatModel &party) const
{
    // The colour goes by the initial as the tree spells it: a lower-case "bnp" is no
    // party of the table and takes the fallback grey, though it shows as BNP.
    const QColor colour = getPartyColor(party.name);
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("partyRow"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    line->addWidget(new MapOverlay::Swatch(colour, m_look.swatchRadius), 0, Qt::AlignVCenter);
    line->addSpacing(8);
    auto *name = Material::plainLabel(party.name.toUpper(), m_look.nameFont, Material::scheme().onSurface);
    name->setObjectName(QStringLiteral("partyName"));
    line->addWidget(name, 0, Qt::AlignVCenter);
    // The stretch decides where the share stands. With a gap, the share follows the name at that
    // distance and the slack goes after it; without one, the slack comes between them and pushes
    // the share to the right edge.
    if (m_look.nameGap > 0)
        line->addSpacing(m_look.nameGap);
    else
        line->addStretch(1);
    // An invalid figureColour selects the party's own colour, the one its swatch has.
    auto *figure = Material::plainLabel(toFixedHalfUp(party.percentage, m_look.decimals) + QStringLiteral("%"),
                                        m_look.figureFont,
                                        m_look.figureColour.isValid() ? m_look.figureColour : colour);
    figure->setObjectName(QStringLiteral("partyFigure"));
    figure->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(figure, 0, Qt::AlignVCenter);
    if (m_look.nameGap > 0)
        line->addStretch(1);
    return row;
}

void Map1PartyStatsCard::showParties(const QList<PartyStatModel> &parties)
{
    // The rows are made anew at each call and keep the order of `parties`; nothing is sorted or
    // cut to three here.
    clearLayout(m_rows);
    for (const auto &p : parties)
        m_rows->addWidget(partyRow(p));
    // With no parties the title must go too, so the whole card is hidden. The overlay's layout
    // then has nothing to show and adjustSize() shrinks it.
    m_card->setVisible(!parties.isEmpty());
    updateGeometry();
    adjustSize();
}

// The narrow look, with a fixed row width and the share at the right edge in the party's colour.
// Designated initializers must follow the order in which Look declares its members, so the two
// have to be reordered together.
Map1CountryPartyStats::Map1CountryPartyStats(QWidget *parent)
    : Map1PartyStatsCard(QStringLiteral("Map1CountryPartyStats"),
                         Look{.title = QStringLiteral("সর্বোচ্চ ভোট"),
                              .innerWidth = 106,
                              .padding = QMargins(12, 8, 12, 8),
                              .shadows = ThemeShadow::primary(Material::scheme()),
                              .gapUnderTitle = 4,
                              .gapBetweenRows = 4,
                              .swatchRadius = 8,
                              .nameFont = Material::font(12),
                              .nameGap = 0,
                              .decimals = 2,
                              .figureFont = Material::font(12, 700),
                              .figureColour = QColor()},
                         parent)
{
    follow();
}

void Map1CountryPartyStats::rebuild()
{
    // At any other level an empty list is passed, which hides the card without asking for the
    // country's figures.
    showParties(m_state.level() == MapLevel::country ? m_state.getTop3PartiesForCountry() : QList<PartyStatModel>());
}

// ---------------------------------------------------------------- zoom

Map1ZoomControl::Map1ZoomControl(QWidget *parent) : QWidget(parent)
{
    // A plain QWidget and not an OverviewOverlay: its look does not depend on the state, so it has
    // nothing to rebuild and only sends zoom steps of +1 and -1.
    setObjectName(QStringLiteral("Map1ZoomControl"));
    ProviderOverviewMap *state = &AppRoot::read<ProviderOverviewMap>();
    const auto buttons =
        MapOverlay::addZoomButtons(this, [state] { state->zoomBy(1); }, [state] { state->zoomBy(-1); });
    m_plus = buttons.plus;
    m_minus = buttons.minus;
}

// Paints the card behind both buttons and the line between them. QRect::bottom() is the last row
// inside the button, so bottom() + 1 is the first one below it: a button from 0 with a height of
// 40 puts the line at 40.
void Map1ZoomControl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = MapOverlay::boxWithin(rect());
    MapOverlay::paintWhiteBox(p, box, 20);
    // A one-pixel line across the whole card between the two buttons.
    p.fillRect(QRectF(box.left(), m_plus->geometry().bottom() + 1, box.width(), 1), QColor::fromRgba(0xFFEEEEEEu));
}

// ---------------------------------------------------------------- seat cards

Map1ConstituencyInfo::Map1ConstituencyInfo(QWidget *parent) : OverviewOverlay(parent)
{
    setObjectName(QStringLiteral("Map1ConstituencyInfo"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // m_name gets its label in this call, so it has to come before follow(), whose first rebuild()
    // may set the text.
    m_card = MapOverlay::seatNameCard(m_name, 12, 4);
    outer->addWidget(m_card);
    follow();
}

void Map1ConstituencyInfo::rebuild()
{
    const auto &seat = m_state.selectedConstituency();
    // With no seat chosen the old name stays in the label, unseen because the card is hidden
    // below.
    if (seat)
        m_name->setText(seat->name());
    m_card->setVisible(seat.has_value());
    updateGeometry();
    adjustSize();
}

// The wide look: innerWidth 0 lets the card grow with its contents, the share follows the name
// after a gap of 12, and a valid figureColour makes the shares dark grey whatever the party.
Map1ConstituencyPartyStats::Map1ConstituencyPartyStats(QWidget *parent)
    : Map1PartyStatsCard(QStringLiteral("Map1ConstituencyPartyStats"),
                         Look{.title = QStringLiteral("Top 3 Parties"),
                              .innerWidth = 0,
                              .padding = QMargins(16, 16, 16, 16),
                              .shadows = softShadow(),
                              .gapUnderTitle = 12,
                              .gapBetweenRows = 8,
                              .swatchRadius = 2,
                              .nameFont = Material::font(13, 600),
                              .nameGap = 12,
                              .decimals = 1,
                              .figureFont = Material::font(13, 700),
                              .figureColour = QColor::fromRgba(0xFF424242u)},
                         parent)
{
    follow();
}

void Map1ConstituencyPartyStats::rebuild()
{
    const auto &seat = m_state.selectedConstituency();
    // The parties are looked up by the seat's name. Without a chosen seat the empty list hides the
    // card, together with the name card above.
    showParties(seat ? m_state.getTop3PartiesForConstituency(seat->name()) : QList<PartyStatModel>());
}
