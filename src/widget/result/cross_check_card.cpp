/*
 * Draws a cross-check table as a card: a tinted header bar with title and party count, then a grid
 * with one row per party. The CrossCheckCard constructor fills the grid from a cross_check::Table
 * that already holds finished texts, match flags and shading, so nothing is compared here. The
 * CrossCheckCell functions make label cells, and GridTable gives them their backgrounds and
 * widths. empty() puts a message into the same kind of card frame for when there is no table.
 */
#include "widget/result/cross_check_card.h"

#include "theme/border_radius.h"
#include "theme/shadow.h"
#include "widget/material.h"
#include "widget/result/grid_table.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

const QColor kLine = QColor::fromRgba(0xFFE0E0E0u);
// The values are 0xAARRGGBB. The row colours need alpha FF, because the grid's line colour lies
// behind every cell and would tint a translucent one.
const QColor kHeaderRow = QColor::fromRgba(0xFFECEFF1u);
const QColor kShaded = QColor::fromRgba(0xFFFAFAFAu);
const QMargins kCellPadding(8, 8, 8, 8);

QColor white()
{
    return QColor(Qt::white);
}

// The header bar: primary container with the card's top corners.
class HeaderBar : public QWidget
{
public:
    explicit HeaderBar(QWidget *parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ColorScheme &s = Material::scheme();
        const qreal r = ThemeBorderRadius::r2;
        QPainterPath path;
        // The path reaches r below the bar, so its lower round corners fall outside and the clip
        // cuts them off: with r = 12, a bar 40 high gets a path 52 high and keeps a straight lower
        // edge against the table.
        path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, r), r, r);
        p.setClipRect(rect());
        p.fillPath(path, s.primaryContainer.isValid() ? s.primaryContainer : s.surfaceContainerHigh);
    }
};

Card *makeCard()
{
    auto *card = new Card;
    card->setObjectName(QStringLiteral("crossCheckCard"));
    card->setBackground(white());
    card->setRadius(ThemeBorderRadius::r2);
    card->setShadows(ThemeShadow::double_(Material::scheme()));
    return card;
}

} // namespace

namespace CrossCheckCell {

QColor matchColor()
{
    return QColor::fromRgba(0xFF388E3Cu);
}

QColor mismatchColor()
{
    return QColor::fromRgba(0xFFD32F2Fu);
}

QLabel *header(const QString &text, Qt::Alignment align)
{
    QLabel *label = Material::plainLabel(text, Material::font(13, 700), Material::scheme().onSurface);
    // Qt::AlignLeft sets only the horizontal side, so the vertical centring is added here.
    label->setAlignment(align | Qt::AlignVCenter);
    label->setWordWrap(true);
    label->setContentsMargins(kCellPadding);
    return label;
}

QLabel *data(const QString &text)
{
    QLabel *label = Material::plainLabel(text, Material::font(12), Material::scheme().onSurface);
    label->setAlignment(Qt::AlignCenter);
    label->setContentsMargins(kCellPadding);
    return label;
}

QLabel *validation(bool match)
{
    QLabel *label = Material::plainLabel(match ? QStringLiteral("✓") : QStringLiteral("✗"), Material::font(18, 700),
                                         match ? matchColor() : mismatchColor());
    label->setObjectName(match ? QStringLiteral("matchMark") : QStringLiteral("mismatchMark"));
    label->setAlignment(Qt::AlignCenter);
    // This adds 4 px of height instead of the 16 of kCellPadding, so the larger mark weighs less
    // on the row, which grows to its tallest cell.
    label->setContentsMargins(QMargins(4, 2, 4, 2));
    return label;
}

} // namespace CrossCheckCell

CrossCheckCard::CrossCheckCard(const cross_check::Table &table, QWidget *parent) : QWidget(parent)
{
    const ColorScheme &s = Material::scheme();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    Card *card = makeCard();
    outer->addWidget(card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);

    auto *bar = new HeaderBar;
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 12, 16, 12);
    barRow->setSpacing(12);
    const QColor onBar = s.onPrimaryContainer.isValid() ? s.onPrimaryContainer : s.onSurface;
    m_title = Material::plainLabel(table.title, Material::font(16, 700), onBar);
    m_title->setObjectName(QStringLiteral("crossCheckTitle"));
    m_title->setWordWrap(true);
    m_count = Material::plainLabel(table.partyCountText, Material::font(12), Material::withAlpha(onBar, 0.7));
    m_count->setObjectName(QStringLiteral("crossCheckPartyCount"));
    barRow->addWidget(m_title, 1, Qt::AlignVCenter);
    barRow->addWidget(m_count, 0, Qt::AlignVCenter);
    column->addWidget(bar);

    m_table = new GridTable(kLine);
    m_table->setObjectName(QStringLiteral("crossCheckTable"));
    // The width includes the cell padding: 150 - 2 * 8 leaves 134 px for a party name before it
    // wraps.
    m_table->setColumnFixedWidth(0, partyColumnWidth);
    for (int c = 1; c < table.headers.size(); ++c)
        m_table->setColumnStretch(c, 1);
    for (int c = 0; c < table.headers.size(); ++c)
        m_table->setCell(0, c, CrossCheckCell::header(table.headers[c], c == 0 ? Qt::AlignLeft : Qt::AlignCenter),
                         kHeaderRow);
    int r = 1;
    for (const cross_check::Row &row : table.rows) {
        const QColor background = row.shaded ? kShaded : white();
        m_table->setTextCell(r, 0, row.partyName, Material::font(12, 600), s.onSurface,
                             Qt::AlignLeft | Qt::AlignVCenter, background, kCellPadding);
        int c = 1;
        for (const QString &count : row.counts)
            m_table->setCell(r, c++, CrossCheckCell::data(count), background);
        // After the loop c is one past the last count, so three counts fill columns 1 to 3 and the
        // mark lands in 4. The headers must then number five, or the mark's column gets neither
        // heading nor stretch.
        m_table->setCell(r, c, CrossCheckCell::validation(row.match), background);
        ++r;
    }
    column->addWidget(m_table);
}

// Returns a plain QWidget without a parent, not a CrossCheckCard; the caller has to place it in a
// layout.
QWidget *CrossCheckCard::empty()
{
    auto *host = new QWidget;
    host->setObjectName(QStringLiteral("crossCheckEmpty"));
    auto *outer = new QVBoxLayout(host);
    outer->setContentsMargins(0, 0, 0, 0);
    Card *card = makeCard();
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 24, 16, 24);
    QLabel *text = Material::plainLabel(QStringLiteral("No data available"), Material::font(14),
                                        Material::scheme().onSurfaceVariant);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    outer->addWidget(card);
    return host;
}
