/*
 * Shows the parties as a strip of tiles that scrolls sideways and reports the one tapped.
 * PartyChoiceButton makes a PartyTile for each entry of politicalPartiesList(), and a tile holds a
 * pointer to its entry, not a copy. A tap travels from the tile's InkOverlay through tapped() to
 * the callback and changes no selection by itself. Selection comes back through
 * setSelectedParty(), and apply() hands it to the tiles. There m_look runs between 0 and 1, and
 * paintEvent() blends colours and border by it.
 */
#include "widget/party_choice_button.h"

#include "constant/constant.h"
#include "data/political_parties.h"
#include "platform/assets.h"
#include "service/print.h"
#include "theme/border_radius.h"
#include "theme/color.h"
#include "theme/shadow.h"
#include "widget/hyperlink.h"
#include "widget/material.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

namespace {

constexpr int logoSize = 52;

// Linear in each channel, alpha included: t = 0 gives a, t = 1 gives b, and alphas 0.5 and 0.2 at
// t = 0.5 give 0.35.
QColor mix(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// The faint shadow fades out within a few pixels; this room keeps the 8 between tiles.
QMargins room()
{
    return QMargins(4, 2, 4, 8);
}

// Up to two centred lines; the second ends in an ellipsis when the name is longer.
void drawTwoLines(QPainter &p, const QRectF &box, const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QTextLine> lines;
    qreal y = 0;
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width must be set before the next createLine(), because it decides where this line
        // ends and the next begins. The height is read only after that.
        line.setLineWidth(box.width());
        line.setPosition(QPointF(0, y));
        y += line.height();
        lines.append(line);
    }
    layout.endLayout();
    const QFontMetricsF fm(font);
    const qreal top = box.top();
    for (int i = 0; i < lines.size(); ++i) {
        const QTextLine &line = lines[i];
        // Only the second line can be cut. If it starts at 10 and holds 8 of 30 characters, 18 <
        // 30, so the text from 10 onwards is elided to one line instead.
        const bool cut = i == 1 && line.textStart() + line.textLength() < text.size();
        if (cut) {
            const QString rest = text.mid(line.textStart());
            const QString shown = fm.elidedText(rest, Qt::ElideRight, box.width());
            p.drawText(QRectF(box.left(), top + line.y(), box.width(), line.height()), Qt::AlignHCenter | Qt::AlignTop,
                       shown);
        } else {
            // draw() adds the line's own position, so only the box's corner is passed; drawText()
            // above needs line.y() added by hand.
            line.draw(&p, QPointF(box.left(), top));
        }
    }
}

} // namespace

// Keeps the address of `row`, so the row must outlive the tile. A missing key reads as an empty
// string, but a value of another type makes value() throw.
PartyTile::PartyTile(const nlohmann::ordered_json &row, QWidget *parent) : QWidget(parent), m_row(&row)
{
    m_name = QString::fromStdString(row.value("bn_name", std::string()));
    const QString logo = QString::fromStdString(row.value("logo", std::string()));
    const QImage img = Assets::image(logo);
    // Scaled to fit 104 x 104, twice the drawn side, which leaves detail for dense screens.
    // Without an image m_logo stays null and paintEvent() leaves its place blank.
    if (!img.isNull())
        m_logo = img.scaled(logoSize * 2, logoSize * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    setObjectName(QStringLiteral("party_") + QString::fromStdString(row.value("initial", std::string())));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(QString()); // the name is on the tile already
    m_anim = new QVariantAnimation(this);
    m_anim->setDuration(int(Constant::duration.count()));
    m_anim->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_look = v.toReal();
        update();
    });
    m_overlay = new InkOverlay(ThemeBorderRadius::r2, [this] { Q_EMIT tapped(m_row); }, this);
    m_overlay->setAccessibleName(m_name);
}

// The tile plus its shadow room: 84 + 4 + 4 = 92 wide and 120 + 2 + 8 = 130 high. tileRect() takes
// the same room off again, so painting and the tap overlay share one rectangle.
QSize PartyTile::sizeHint() const
{
    const QMargins r = room();
    return QSize(tileWidth + r.left() + r.right(), tileHeight + r.top() + r.bottom());
}

QRect PartyTile::tileRect() const
{
    return rect().marginsRemoved(room());
}

void PartyTile::resizeEvent(QResizeEvent *)
{
    m_overlay->setGeometry(tileRect());
}

void PartyTile::setSelected(bool selected, bool animate)
{
    // An unchanged state returns early, so a fade already running towards it is not restarted.
    if (selected == m_selected)
        return;
    m_selected = selected;
    m_anim->stop();
    if (!animate) {
        m_look = selected ? 1 : 0;
        update();
        return;
    }
    // Starts from the look now on screen: a tile deselected at 0.4 fades from 0.4 to 0 instead of
    // jumping to 1 first.
    m_anim->setStartValue(m_look);
    m_anim->setEndValue(selected ? 1.0 : 0.0);
    m_anim->start();
}

void PartyTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const ColorScheme &s = Material::scheme();
    const QRectF box = tileRect();
    const qreal t = m_look;
    Material::paintShadows(p, box, ThemeBorderRadius::r2, ThemeShadow::primary(s));

    QColor plainBg = QColor::fromRgba(0xFFE3F2FDu);
    plainBg.setAlphaF(0.5f);
    const QColor selectedBg = Material::withAlpha(ThemeColor::mainColor(), 0.2);
    // The translucent looks sit on the page's surface.
    QPainterPath shape;
    const qreal borderWidth = 1 + t;
    // A pen is centred on its path, so the path moves in by half the border, 0.5 px plain and 1 px
    // selected, to keep the stroke inside the box.
    const qreal inset = borderWidth / 2;
    shape.addRoundedRect(box.adjusted(inset, inset, -inset, -inset), ThemeBorderRadius::r2, ThemeBorderRadius::r2);
    p.fillPath(shape, s.surface);
    p.fillPath(shape, mix(plainBg, selectedBg, t));
    p.setPen(QPen(mix(QColor::fromRgba(0xFFBBDEFBu), ThemeColor::mainColor(), t), borderWidth));
    p.drawPath(shape);

    const QRectF inner = box.adjusted(4, 4, -4, -4);
    // Inside the 4-px padding the face is 76 x 112. The logo takes 52 below a gap of 8, and
    // another 8 below it leaves 112 - 68 = 44 for the name.
    const QRectF logo(inner.center().x() - logoSize / 2.0, inner.top() + 8, logoSize, logoSize);
    if (!m_logo.isNull()) {
        QPainterPath clip;
        clip.addRoundedRect(logo, 6, 6);
        // Restoring afterwards lifts the rounded clip, which would otherwise hide the name drawn
        // below the logo.
        p.save();
        p.setClipPath(clip);
        p.drawImage(logo, m_logo);
        p.restore();
    }
    p.setPen(mix(s.onSurfaceVariant, ThemeColor::mainColor(), t));
    // The weight follows m_selected and switches at once, while the colours fade with m_look.
    const QFont nameFont = Material::font(10, m_selected ? 600 : 400);
    p.setFont(nameFont);
    drawTwoLines(p, QRectF(inner.left(), logo.bottom() + 8, inner.width(), inner.bottom() - logo.bottom() - 8), m_name,
                 nameFont);
}

PartyChoiceButton::PartyChoiceButton(const Row *selectedParty, std::function<void(const Row &)> onPartySelected,
                                     QWidget *parent)
    : QWidget(parent), m_selected(selectedParty), m_onPartySelected(std::move(onPartySelected))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The tiles bring 2 px of room at the top, so a spacing of 6 makes the visible gap 8.
    column->setSpacing(8 - room().top());
    auto *label = Material::plainLabel(QStringLiteral("রাজনৈতিক দল"), Material::font(12, 600),
                                       Material::scheme().onSurface);
    column->addWidget(label);

    auto *strip = new QWidget;
    auto *row = new QHBoxLayout(strip);
    const QMargins r = room();
    row->setContentsMargins(0, 0, 0, 0);
    // The tiles' shadow room already separates them a little.
    row->setSpacing(std::max(0, 8 - r.left() - r.right()));
    const auto &table = politicalPartiesList();
    // Must stay a reference: tiles keep the row's address and apply() compares it, so a copy would
    // match no selection and dangle after the loop.
    for (const auto &party : table) {
        auto *tile = new PartyTile(party, strip);
        connect(tile, &PartyTile::tapped, this, [this](const Row *picked) {
            if (!m_onPartySelected)
                return;
            // An exception must not escape from a slot into Qt's event handling, so a failing
            // callback is logged and the strip stays usable.
            try {
                m_onPartySelected(*picked);
            } catch (const std::exception &e) {
                Print::throttled(QStringLiteral("Party choice failed: ") + QString::fromUtf8(e.what()));
            }
        });
        row->addWidget(tile);
        m_tiles.append(tile);
    }
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidget(strip);
    m_scroll->setWidgetResizable(false);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    strip->adjustSize();
    // Adds the scroll bar's height to that of the tiles, so the bar does not cover them;
    // vertically there is no bar to reach a hidden part.
    m_scroll->setFixedHeight(strip->sizeHint().height() + m_scroll->horizontalScrollBar()->sizeHint().height());
    m_scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which turns automatic background filling on for the widget it is
    // given.
    strip->setAutoFillBackground(false);
    m_scroll->viewport()->installEventFilter(this);
    Material::styleScrollBars(m_scroll);
    column->addWidget(m_scroll);
    apply(false);
}

// Null clears the selection, since no tile has a null row. Tiles whose state stays the same ignore
// the call, so only those that change animate.
void PartyChoiceButton::setSelectedParty(const Row *row)
{
    m_selected = row;
    apply(true);
}

void PartyChoiceButton::apply(bool animate)
{
    for (PartyTile *tile : m_tiles)
        tile->setSelected(m_selected == &tile->row(), animate);
}

bool PartyChoiceButton::eventFilter(QObject *watched, QEvent *event)
{
    // A mouse wheel scrolls the row sideways.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint d = wheel->angleDelta();
        // Only purely vertical turns are redirected; others go on to the scroll area. A turn of
        // 120 moves the bar from 300 to 180, and setValue() holds it in range. Returning true
        // keeps the page around from scrolling too.
        if (d.x() == 0 && d.y() != 0) {
            QScrollBar *bar = m_scroll->horizontalScrollBar();
            bar->setValue(bar->value() - d.y());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
