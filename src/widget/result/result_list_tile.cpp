/*
 * Builds the whole card in the constructor from a single result record and does not change it
 * afterwards. The vote figures come from one tile summary, which gives the total, the leading
 * parties and the votes of the others. Card and tap overlay share one grid cell, with the overlay
 * raised on top, so a tap reaches the overlay wherever it lands. The tap then opens the details
 * sheet from the record and centre flag kept in the tile.
 */
#include "widget/result/result_list_tile.h"

#include "provider/result_display.h"
#include "theme/border_radius.h"
#include "theme/shadow.h"
#include "widget/hyperlink.h"
#include "widget/material.h"
#include "widget/result/result_block.h"
#include "widget/result/result_details_sheet.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The round number badge, drawn out into a pill when a long number needs the room.
class Badge : public QLabel
{
public:
    // No parent is passed here; the layout that takes the badge gives it one.
    Badge(const QString &text, const QColor &fill) : m_fill(fill) { setText(text); }

protected:
    // The fill has to be painted before the label's own text, otherwise it would cover the number.
    void paintEvent(QPaintEvent *event) override
    {
        {
            // The inner block ends this painter before QLabel opens its own, because a widget may
            // have only one active painter at a time.
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(m_fill);
            // Half the height as the corner radius gives a circle when width equals height and
            // round ends when it is wider: at 36 high the radius is 18.
            const qreal r = height() / 2.0;
            p.drawRoundedRect(QRectF(rect()), r, r);
        }
        QLabel::paintEvent(event);
    }

private:
    QColor m_fill;
};

} // namespace

ResultListTile::ResultListTile(const ResultModel &result, bool isCenter, QWidget *parent)
    : QWidget(parent), m_result(result), m_isCenter(isCenter)
{
    setObjectName(QStringLiteral("resultListTile"));
    const ColorScheme &s = Material::scheme();
    const result_display::TileSummary summary = result_display::tileSummary(result);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 4); // the gap below the card
    outer->setSpacing(0);
    auto *host = new QWidget;
    auto *stack = new QGridLayout(host);
    stack->setContentsMargins(0, 0, 0, 0);
    auto *card = new Card;
    // Not every scheme has to define the lowest container colour; an invalid one falls back to the
    // plain surface.
    card->setBackground(s.surfaceContainerLowest.isValid() ? s.surfaceContainerLowest : s.surface);
    card->setRadius(ThemeBorderRadius::r2);
    card->setShadows(ThemeShadow::double_(s));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 12);
    column->setSpacing(10);

    // The list row: badge, name and the parties' total.
    auto *row = new QHBoxLayout;
    row->setSpacing(14);
    // A record without an id gets an empty text, so the badge stays as a plain circle and the
    // names still line up.
    const QString id = result.id ? QString::number(*result.id) : QString();
    m_badge = new Badge(id, s.primaryContainer);
    m_badge->setTextFormat(Qt::PlainText);
    m_badge->setFont(Material::font(13, 500));
    Material::setTextColor(m_badge, s.onPrimaryContainer.isValid() ? s.onPrimaryContainer : s.onPrimary);
    m_badge->setObjectName(QStringLiteral("resultBadge"));
    m_badge->setAlignment(Qt::AlignCenter);
    // A circle of radius 18; a number too long for it gets a pill of the same height.
    const int badgeWidth = std::max(36, QFontMetrics(m_badge->font()).horizontalAdvance(id) + 16);
    m_badge->setFixedSize(badgeWidth, 36);
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_title = new ElidedLabel(result.name, Material::font(16, 700), s.onSurface);
    m_title->setObjectName(QStringLiteral("resultTitle"));
    m_subtitle = new ElidedLabel(QStringLiteral("ভোট দিয়েছে: ") + result_display::countText(summary.total),
                                 Material::font(14), s.onSurfaceVariant);
    m_subtitle->setObjectName(QStringLiteral("resultSubtitle"));
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    column->addLayout(row);

    // The strip: the top three and the others, sharing the width.
    auto *strip = new QHBoxLayout;
    strip->setSpacing(4);
    // Equal stretch factors here and on the others block keep all blocks the same width, whatever
    // their names and counts.
    for (const auto &party : summary.top) {
        auto *block = new ResultBlock(party.name, result);
        m_blocks.append(block);
        strip->addWidget(block, 1);
    }
    auto *others = new ResultBlock(result_display::othersLabel(), result, summary.others);
    m_blocks.append(others);
    strip->addWidget(others, 1);
    column->addLayout(strip);

    stack->addWidget(card, 0, 0);
    // The action holds a guarded pointer instead of a bare this, so it does nothing if the tile
    // has been destroyed by the time it runs.
    const QPointer<ResultListTile> self(this);
    m_overlay = new InkOverlay(ThemeBorderRadius::r2, [self] {
        if (self)
            showResultDetailsModal(self, self->m_result, self->m_isCenter);
    }, host);
    m_overlay->setObjectName(QStringLiteral("hyperlinkOverlay"));
    m_overlay->setInkMargins(card->boxMargins());
    stack->addWidget(m_overlay, 0, 0);
    // Both widgets fill the same cell, so the stacking order decides which one gets the mouse.
    m_overlay->raise();
    outer->addWidget(host);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}
