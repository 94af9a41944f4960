/*
 * Shows the country's result table in one of five modes and paints its rows by hand. The
 * provider's signal reaches rebuild(), which turns the state of the expanded seat into a mode, and
 * setMode() swaps the content widget. Seats and centres use the same ResultGrid in two styles:
 * setRows() stores the rows and empties the cache of laid-out texts, and painting fills that cache
 * row by row as rows are exposed. Seat rows are handed in through setResults(), centre rows are
 * read from the provider. The grid reports taps and tooltips by row index only.
 */
#include "widget/whole_country/whole_country_result_table.h"

#include "provider/app_root.h"
#include "provider/provider_result.h"
#include "service/load_failure.h"
#include "service/local_function.h"
#include "theme/color.h"
#include "widget/map_overlay_cards.h"
#include "widget/material.h"
#include "widget/no_data.h"
#include "widget/result/result_details_sheet.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVBoxLayout>
#include <climits>
#include <cmath>

namespace {

// Works on its own copy of the colour. The value runs from 0 to 255, so 0x26, which is 38, covers
// about 15 percent.
QColor alpha(QColor c, int a)
{
    c.setAlpha(a);
    return c;
}

// The back bar of the centre view.
class BackBar : public MapOverlay::ActionTarget
{
public:
    // The count is fixed for the life of the bar; buildCentreView() makes a new bar together with
    // each new list.
    BackBar(int centres, std::function<void()> action) : ActionTarget(std::move(action)), m_centres(centres)
    {
        setObjectName(QStringLiteral("centreBackBar"));
        setFixedHeight(44);
        setCursor(Qt::PointingHandCursor);
    }
    QString countText() const { return QString::number(m_centres) + QStringLiteral(" Centers"); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // With a one-pixel pen drawRect() reaches one pixel beyond the rectangle's width and
        // height, so the box is made smaller to keep the right and bottom lines inside the widget.
        const QRect box = rect().adjusted(0, 0, -1, -1);
        p.fillRect(rect(), hovered() ? QColor::fromRgba(0xFFD6EAFB) : QColor::fromRgba(0xFFE3F2FD));
        p.setPen(QColor::fromRgba(0xFFE0E0E0));
        p.drawRect(box);
        const QColor grey = QColor::fromRgba(0xFF616161);
        p.setPen(grey);
        p.setFont(Material::iconFont(16));
        p.drawText(QRect(12, 0, 16, height()), Qt::AlignCenter, QStringLiteral("arrow_back"));
        p.setFont(Material::font(13, 500));
        p.drawText(QRect(36, 0, width() - 36, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("Back to All Constituencies"));
        p.setPen(QColor::fromRgba(0xFF757575));
        p.setFont(Material::font(12));
        p.drawText(QRect(0, 0, width() - 12, height()), Qt::AlignVCenter | Qt::AlignRight, countText());
    }

private:
    int m_centres;
};

} // namespace

// ---------------------------------------------------------------- ResultGrid

ResultGrid::ResultGrid(Style style, QWidget *parent)
    : QWidget(parent), m_style(std::move(style)), m_headerFont(Material::font(13, 700)),
      m_nameFont(Material::font(m_style.nameFontSize, 500)), m_smallFont(Material::font(10)),
      m_bigFont(Material::font(13, 700)), m_dashFont(Material::font(13)), m_iconFont(Material::iconFont(14)),
      m_headerMetrics(m_headerFont), m_nameMetrics(m_nameFont), m_smallMetrics(m_smallFont),
      m_bigMetrics(m_bigFont), m_dashMetrics(m_dashFont), m_iconMetrics(m_iconFont),
      m_countGlyphs(countGlyphs(m_bigFont)),
      m_dash(staticText(QStringLiteral("-"))), m_chevron(staticText(QStringLiteral("chevron_right")))
{
    // Move events must arrive without a button held, or the hovered row would not follow the
    // pointer.
    setMouseTracking(true);
    // Qt does not clear the background for an opaque widget, so paintEvent() has to cover the
    // whole exposed area itself; it starts by filling it with white.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (const QString &caption : std::as_const(m_style.captions))
        m_captions.push_back(staticText(caption));
}

ResultGrid::CountGlyphs ResultGrid::countGlyphs(const QFont &font)
{
    const QFontMetricsF metrics(font);
    CountGlyphs glyphs;
    for (char16_t digit = u'\u09E6'; digit <= u'\u09EF'; ++digit) // the Bangla digits counts are written in
        glyphs.digit = std::max(glyphs.digit, metrics.horizontalAdvance(QString(QChar(digit))));
    glyphs.separator = metrics.horizontalAdvance(QStringLiteral(","));
    return glyphs;
}

// Gives an upper bound and not the exact width. With the widest digit at 8 and the comma at 3, six
// digits and two separators are bounded by 6 × 8 + 2 × 3 = 54. QChar::isDigit() is true for Bangla
// digits too, and each other character is counted as a comma.
int ResultGrid::countWidthBound(const QString &count) const
{
    qreal width = 0;
    for (const QChar c : count)
        width += c.isDigit() ? m_countGlyphs.digit : m_countGlyphs.separator;
    return int(std::ceil(width));
}

QStaticText ResultGrid::staticText(const QString &text)
{
    QStaticText laid(text);
    laid.setTextFormat(Qt::PlainText); // names come from the service: never markup
    return laid;
}

void ResultGrid::setRows(QList<Row> rows)
{
    m_rows = std::move(rows);
    // The largest vote count decides how narrow a party column may get: counts are never
    // cut. Counts are above zero (the ranking keeps no other), so the largest has the most
    // digits and separators; with every digit as wide as the widest, its bound holds for
    // every count, and no count is measured (measuring all 900 took most of a rebuild).
    std::optional<qint64> largest;
    // Only the first three parties have a column, so a fourth must not count. The first count met
    // starts the maximum; with no party at all it stays empty, and the minimum of 0 switches off
    // the widening in columnEdges().
    for (const Row &row : std::as_const(m_rows))
        for (qsizetype k = 0; k < std::min<qsizetype>(row.parties.size(), 3); ++k)
            largest = std::max(largest.value_or(row.parties[k].votes), row.parties[k].votes);
    m_partyMinWidth = largest ? countWidthBound(WholeCountryTable::voteText(*largest)) + partyInsets : 0;
    // One empty slot for each row: laidOut() indexes this list by row number without a check, so
    // both lists must have the same length.
    m_laid.assign(size_t(m_rows.size()), Laid());
    // The old indexes could lie past the new rows or mean another row.
    m_hovered = m_pressed = -1;
    updateGeometry();
    setFixedHeight(heightForWidth(width()));
    update();
}

// The width plays no part, since names are cut and not wrapped. The extra pixel of a full grid
// holds its closing line, which lies just below the last row.
int ResultGrid::heightForWidth(int) const
{
    return headerHeight + int(m_rows.size()) * rowHeight + (m_style.fullGrid ? 1 : 0);
}

QSize ResultGrid::sizeHint() const
{
    return {360, heightForWidth(360)};
}

QSize ResultGrid::minimumSizeHint() const
{
    return {200, heightForWidth(200)};
}

// Returns one edge more than there are columns: column c covers the pixels from edges[c] to
// edges[c + 1] - 1. Weights 4, 3, 3, 3, 1 at a width of 280 give 0, 80, 140, 200, 260, 280.
QList<int> ResultGrid::columnEdges() const
{
    QList<int> weights = m_style.weights;
    int total = 0;
    for (int w : weights)
        total += w;
    QList<int> edges{0};
    int acc = 0;
    // Dividing the running sum, instead of adding up rounded widths, keeps rounding errors from
    // piling up and makes the last edge equal the width.
    for (int w : weights) {
        acc += w;
        edges.append(width() * acc / std::max(1, total));
    }
    // Party columns too narrow for the widest count take the room from the name column,
    // whose names are cut instead.
    const int columns = int(weights.size());
    // The name and three party columns need at least four weights; otherwise edges[4] would not
    // exist.
    if (m_partyMinWidth > 0 && columns >= 4) {
        int narrowest = INT_MAX;
        for (int k = 1; k <= 3; ++k)
            narrowest = std::min(narrowest, edges[k + 1] - edges[k]);
        // For the 280 above and a minimum of 70, the party columns of 60 are too narrow. The arrow
        // column keeps its 20, the name column shrinks to 280 - 20 - 210 = 50, and the edges
        // become 0, 50, 120, 190, 260, 280. At a width of 140 each party gets only 130 / 3 = 43.
        if (narrowest < m_partyMinWidth) {
            const int arrow = width() - edges[4];
            // In a table too narrow even for that, the three share what there is.
            const int party = std::min(m_partyMinWidth, std::max(0, width() - arrow) / 3);
            edges[1] = width() - arrow - 3 * party;
            for (int k = 2; k <= 4; ++k)
                edges[k] = edges[k - 1] + party;
        }
    }
    return edges;
}

// A negative row stands for the header. A QRect made from two points includes both of them, hence
// the - 1 at the right and bottom, and neighbouring cells share no pixel.
QRect ResultGrid::cellRect(int row, int column) const
{
    const QList<int> edges = columnEdges();
    const int top = row < 0 ? 0 : headerHeight + row * rowHeight;
    return QRect(QPoint(edges[column], top), QPoint(edges[column + 1] - 1, top + (row < 0 ? headerHeight : rowHeight) - 1));
}

// The header is tested first because integer division rounds toward zero: a point just above the
// first row would otherwise count as row 0. The closing line of a full grid yields a row equal to
// the row count and so gives -1.
int ResultGrid::rowAt(const QPoint &point) const
{
    if (point.y() < headerHeight || point.x() < 0 || point.x() >= width())
        return -1;
    const int row = (point.y() - headerHeight) / rowHeight;
    return row < m_rows.size() ? row : -1;
}

// Answers from the cache alone: the name is empty until the row has been painted at the present
// width.
QString ResultGrid::drawnName(int index) const
{
    if (width() != m_laidWidth || index < 0 || size_t(index) >= m_laid.size() || !m_laid[size_t(index)].ready)
        return QString();
    return m_laid[size_t(index)].name.text();
}

// The room for text inside the frame. laidOut() cuts the party name to this width and
// paintPartyCell() centres in it, so a change here reaches both.
QRect ResultGrid::partyBox(const QRect &cell) const
{
    return QRectF(cell).adjusted(4.5, 4.5, -4.5, -4.5).toRect().adjusted(2, 2, -2, -2);
}

// Lays a row out at its first use and returns the stored result afterwards. The edges must be
// those of the present width, because a finished row is not checked against them; paintEvent()
// empties the cache when the width changes. The reference holds until m_laid is assigned again.
const ResultGrid::Laid &ResultGrid::laidOut(int row, const QList<int> &edges)
{
    Laid &laid = m_laid[size_t(row)];
    if (laid.ready)
        return laid;
    const Row &r = m_rows[row];
    // The width of the name cell in paintEvent(), from edges[0] + 8 to edges[1] - 6 with both ends
    // included: edges 0 and 80 give 80 - 6 - 8 + 1 = 67. The two must be changed together.
    const int nameWidth = edges[1] - 6 - (edges[0] + 8) + 1;
    laid.name = staticText(m_nameMetrics.elidedText(r.name, Qt::ElideRight, nameWidth));
    // Prepared with the font it is later painted in; another font or transform on the painter
    // would force the layout to be done again.
    laid.name.prepare(QTransform(), m_nameFont);
    laid.parties = int(std::min<qsizetype>(r.parties.size(), 3));
    const int columns = int(m_style.weights.size());
    // Party k stands in column k + 1, after the name, so its right edge is edges[k + 2]. The
    // conditions keep that index valid for a style with fewer columns.
    for (int k = 0; k < laid.parties && k + 2 < edges.size() && k + 1 < columns; ++k) {
        // Only the width matters here, so the cell is placed at the top of the widget whatever its
        // row.
        const QRect cell(QPoint(edges[k + 1], 0), QPoint(edges[k + 2] - 1, rowHeight - 1));
        const int inner = partyBox(cell).width();
        const PartyVote &party = r.parties[k];
        laid.party[size_t(k)] = staticText(m_smallMetrics.elidedText(party.name, Qt::ElideRight, inner));
        laid.party[size_t(k)].prepare(QTransform(), m_smallFont);
        laid.votes[size_t(k)] = staticText(WholeCountryTable::voteText(party.votes)); // never cut: see columnEdges
        laid.votes[size_t(k)].prepare(QTransform(), m_bigFont);
        // The colour is looked up by the full party name, not by the cut one.
        laid.colour[size_t(k)] = getPartyColor(party.name);
    }
    laid.ready = true;
    ++m_layoutsMade;
    return laid;
}

void ResultGrid::paintPartyCell(QPainter &p, const QRect &cell, const Laid &laid, int k) const
{
    // Where a one-line text centred in `box` stands: its line (of `lineHeight`) centred.
    auto centred = [&p](const QStaticText &text, const QRect &box, int lineHeight) {
        p.drawStaticText(QPointF(box.left() + (box.width() - text.size().width()) / 2.0,
                                 box.top() + (box.height() - lineHeight) / 2.0),
                         text);
    };
    // A row with one party gets its box in the first party column and a dash in the other two.
    if (k >= laid.parties) {
        p.setPen(QColor::fromRgba(0xFF9E9E9E));
        p.setFont(m_dashFont);
        centred(m_dash, cell, m_dashMetrics.height());
        return;
    }
    const QColor colour = laid.colour[size_t(k)];
    // The box inset by 4.5 on every side, as whole pixels (those an unsmoothed painter
    // gives the half-pixel edges), and its one-pixel frame as four thin fills: the raster
    // engine's quickest paths (a stroked rectangle is split across threads, which costs
    // more than the drawing itself).
    const QRect box = cell.adjusted(4, 4, -5, -5);
    p.fillRect(box, alpha(colour, 0x26));
    const QColor frame = alpha(colour, 0x66);
    // The side fills begin below the top line and end above the bottom one: the frame colour is
    // translucent, and a corner painted twice would come out stronger. In a cell from 0 to 59 the
    // box runs from 4 to 54 and the right line lies at 55.
    p.fillRect(QRect(box.left(), box.top(), box.width() + 1, 1), frame);
    p.fillRect(QRect(box.left(), box.bottom() + 1, box.width() + 1, 1), frame);
    p.fillRect(QRect(box.left(), box.top() + 1, 1, box.height() - 1), frame);
    p.fillRect(QRect(box.right() + 1, box.top() + 1, 1, box.height() - 1), frame);
    p.setPen(Material::scheme().onSurface);
    const QRect inner = partyBox(cell);
    // Name and count are centred as one block: lines of 13 and 17 in a room 40 high make 30, so
    // the block starts 5 below the top.
    const int total = m_smallMetrics.height() + m_bigMetrics.height();
    const int top = inner.top() + (inner.height() - total) / 2;
    p.setFont(m_smallFont);
    centred(laid.party[size_t(k)], QRect(inner.left(), top, inner.width(), m_smallMetrics.height()),
            m_smallMetrics.height());
    p.setFont(m_bigFont);
    centred(laid.votes[size_t(k)],
            QRect(inner.left(), top + m_smallMetrics.height(), inner.width(), m_bigMetrics.height()),
            m_bigMetrics.height());
}

void ResultGrid::paintEvent(QPaintEvent *event)
{
    if (width() != m_laidWidth) { // elided again for the new width
        // Done while painting, so several resizes without a paint between them cost one new
        // layout.
        m_laid.assign(size_t(m_rows.size()), Laid());
        m_laidWidth = width();
    }
    QPainter p(this);
    const QRect exposed = event->rect();
    p.fillRect(exposed, Qt::white);
    const QList<int> edges = columnEdges();
    const int columns = int(m_style.weights.size());
    const QColor text = Material::scheme().onSurface;

    // Header.
    if (exposed.top() < headerHeight) {
        p.fillRect(QRect(0, 0, width(), headerHeight), m_style.headerBackground);
        p.setPen(text);
        p.setFont(m_headerFont);
        // Stops at the shorter of the two lists, so a column without a caption stays blank.
        for (int c = 0; c < columns && c < int(m_captions.size()); ++c) {
            const QRect cell(QPoint(edges[c] + 8, 0), QPoint(edges[c + 1] - 8, headerHeight - 1));
            const QSizeF size = m_captions[size_t(c)].size();
            // The first caption starts at the left like the names under it; the others are centred
            // over the party cells.
            const double x = c == 0 ? cell.left() : cell.left() + (cell.width() - size.width()) / 2.0;
            p.drawStaticText(QPointF(x, cell.top() + (cell.height() - m_headerMetrics.height()) / 2.0),
                             m_captions[size_t(c)]);
        }
    }

    // Only the rows in the exposed band.
    const int first = std::max(0, (exposed.top() - headerHeight) / rowHeight);
    const int last = std::min(int(m_rows.size()) - 1, (exposed.bottom() - headerHeight) / rowHeight);
    const QColor primary = ThemeColor::mainColor();
    for (int r = first; r <= last; ++r) {
        const Row &row = m_rows[r];
        const Laid &laid = laidOut(r, edges);
        const int top = headerHeight + r * rowHeight;
        const QRect band(0, top, width(), rowHeight);
        // The row's background goes first, because the hover tint over it is almost transparent
        // (14 of 255).
        p.fillRect(band, r % 2 == 0 ? QColor(Qt::white) : QColor::fromRgba(0xFFFAFAFA));
        if (r == m_hovered)
            p.fillRect(band, alpha(primary, 14));
        // The first cell: the name, and the submitted share under it.
        const QRect nameCell(QPoint(edges[0] + 8, top), QPoint(edges[1] - 6, top + rowHeight - 1));
        const int lineHeight = m_nameMetrics.height();
        p.setFont(m_nameFont);
        p.setPen(text);
        // The bar adds 6 to the height: a gap of 4 and its own 2. In a row of 50 with a line of 18
        // the name starts at (50 - 18 - 6) / 2 = 13 and the bar at 13 + 18 + 4 = 35; without a bar
        // the name starts at 16.
        const int nameTop = row.bar ? top + (rowHeight - lineHeight - 6) / 2 : top + (rowHeight - lineHeight) / 2;
        p.drawStaticText(QPointF(nameCell.left(), nameTop), laid.name);
        if (row.bar) {
            const QRectF track(nameCell.left(), nameTop + lineHeight + 4, nameCell.width(), 2);
            // Smoothing is on for the rounded bar only. It is switched off again below so that the
            // frames and lines drawn later stay on whole pixels.
            p.setRenderHint(QPainter::Antialiasing, true);
            QPainterPath trackPath;
            trackPath.addRoundedRect(track, 1, 1);
            p.fillPath(trackPath, alpha(primary, 40));
            // The value is a fraction of the track: 0.5 fills 30 of 60 pixels. At 0 the track is
            // left empty.
            if (*row.bar > 0) {
                QPainterPath fill;
                fill.addRoundedRect(QRectF(track.left(), track.top(), track.width() * *row.bar, 2), 1, 1);
                p.fillPath(fill, primary);
            }
            p.setRenderHint(QPainter::Antialiasing, false);
        }
        for (int k = 0; k < 3 && k + 1 < columns; ++k) {
            const QRect cell(QPoint(edges[k + 1], top), QPoint(edges[k + 2] - 1, top + rowHeight - 1));
            paintPartyCell(p, cell, laid, k);
        }
        // The arrow uses edges[5], which exists only with five columns.
        if (m_style.arrow && columns >= 5) {
            p.setPen(QColor::fromRgba(0xFF9E9E9E));
            p.setFont(m_iconFont);
            const QRect cell(QPoint(edges[4], top), QPoint(edges[5] - 1, top + rowHeight - 1));
            p.drawStaticText(QPointF(cell.left() + (cell.width() - m_chevron.size().width()) / 2.0,
                                     cell.top() + (cell.height() - m_iconMetrics.height()) / 2.0),
                             m_chevron);
        }
    }

    // Lines.
    p.setPen(QPen(m_style.lineColor, 1));
    const int bottom = headerHeight + int(m_rows.size()) * rowHeight;
    // Drawn after the rows, whose backgrounds would cover the lines. The loop runs to last + 1
    // because the lower line of a row is the top line of the next. Without the full grid there is
    // no line under the final row, but an empty table still has the one under its header.
    for (int r = std::max(0, first); r <= last + 1 && r <= m_rows.size(); ++r) {
        const int y = headerHeight + r * rowHeight;
        if (m_style.fullGrid || (r > 0 && r < m_rows.size()) || r == 0)
            p.drawLine(0, y, width(), y);
    }
    if (m_style.fullGrid) {
        p.drawLine(0, 0, width(), 0);
        p.drawLine(0, bottom, width(), bottom);
        for (int c = 0; c <= columns; ++c) {
            // The last edge equals the width, one past the last visible pixel, so that line is
            // moved in by one.
            const int x = std::min(edges[c], width() - 1);
            p.drawLine(x, 0, x, bottom);
        }
    }
}

void ResultGrid::mousePressEvent(QMouseEvent *event)
{
    // A press with another button clears the remembered row, so a left release after it does not
    // count as a tap.
    m_pressed = event->button() == Qt::LeftButton ? rowAt(event->position().toPoint()) : -1;
    event->accept();
}

void ResultGrid::mouseReleaseEvent(QMouseEvent *event)
{
    // A tap needs press and release on the same row: pressing row 2 and letting go over row 3 does
    // nothing, and the header gives -1, which fails the test.
    const int row = rowAt(event->position().toPoint());
    const int pressed = m_pressed;
    // Reset before the callback, which is the last thing done here, so this method does not touch
    // the grid after it.
    m_pressed = -1;
    if (event->button() == Qt::LeftButton && row >= 0 && row == pressed && onRowTap)
        onRowTap(row);
}

void ResultGrid::mouseMoveEvent(QMouseEvent *event)
{
    const int row = rowAt(event->position().toPoint());
    // Movement within one row asks for no repaint; on a change only the bands of the old and the
    // new row are updated.
    if (row != m_hovered) {
        if (m_hovered >= 0)
            update(0, headerHeight + m_hovered * rowHeight, width(), rowHeight);
        m_hovered = row;
        if (row >= 0)
            update(0, headerHeight + row * rowHeight, width(), rowHeight);
        setCursor(row >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
}

// No move event comes once the pointer is outside, so the tint has to be removed here.
void ResultGrid::leaveEvent(QEvent *)
{
    if (m_hovered >= 0)
        update(0, headerHeight + m_hovered * rowHeight, width(), rowHeight);
    // update() only schedules the paint, so the band is drawn with this new value although it is
    // set afterwards.
    m_hovered = -1;
}

bool ResultGrid::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int row = rowAt(help->pos());
        const QList<int> edges = columnEdges();
        // Tips belong to the name column alone. The centre table sets no tooltipFor and so has
        // none.
        const QString tip = row >= 0 && help->pos().x() < edges[1] && tooltipFor ? tooltipFor(row) : QString();
        if (!tip.isEmpty())
            QToolTip::showText(help->globalPos(), tip, this);
        else
            QToolTip::hideText();
        // Handled even when there is no tip, which keeps the event from going on to the parent
        // widget.
        return true;
    }
    return QWidget::event(event);
}

// ---------------------------------------------------------------- the table

WholeCountryResultTable::WholeCountryResultTable(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("wholeCountryResultTable"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    connect(&AppRoot::read<ProviderResult>(), &ProviderBase::changed, this, &WholeCountryResultTable::rebuild);
    // Builds the first content at once; in the seat mode its grid is empty until setResults()
    // brings rows.
    rebuild();
}

// The list is stored in every mode, but the grid is filled only while seats are shown. In another
// mode the rows wait in m_results until setMode() calls this method again for a new seat grid.
void WholeCountryResultTable::setResults(const QList<ConstituencyResultModel> &results)
{
    m_results = results;
    if (m_mode == Mode::Seats && m_seatGrid) {
        QList<ResultGrid::Row> rows;
        rows.reserve(m_results.size());
        // Row i is made from m_results[i]; the callbacks of the grid rely on this to find the seat
        // by its row index.
        for (const ConstituencyResultModel &seat : std::as_const(m_results))
            rows.append({seat.constituencyName, WholeCountryTable::submittedFraction(seat),
                         WholeCountryTable::getTopThreeParties(seat)});
        m_seatGrid->setRows(std::move(rows));
    }
}

// Replaces the content unless the mode is already shown. Centres are exempt from that shortcut,
// because their list can change while the mode stays; rebuild() decides beforehand whether they
// need it.
void WholeCountryResultTable::setMode(Mode mode)
{
    if (m_built && mode == m_mode && mode != Mode::Centres)
        return;
    m_built = true;
    m_mode = mode;
    if (m_content) {
        m_content->hide();
        // A tap inside the old content may be what led here, and the delayed deletion lets its
        // handler return first.
        m_content->deleteLater();
    }
    QWidget *content = nullptr;
    switch (mode) {
    case Mode::Seats: {
        ResultGrid::Style style{.weights = {4, 3, 3, 3, 1},
                                .captions = {QStringLiteral("আসন"), QStringLiteral("1st"), QStringLiteral("2nd"),
                                             QStringLiteral("3rd"), QString()},
                                .headerBackground = QColor::fromRgba(0xFFECEFF1),
                                .lineColor = QColor::fromRgba(0xFFE0E0E0),
                                .arrow = true};
        auto *grid = new ResultGrid(style);
        grid->setObjectName(QStringLiteral("seatTable"));
        QPointer<WholeCountryResultTable> self(this);
        grid->onRowTap = [self](int index) {
            if (!self || index < 0 || index >= self->m_results.size())
                return;
            // A copy, so the id stays valid even if the call leads to a new result list.
            const QString id = self->m_results[index].constituencyId;
            WholeCountryTable::onRowTap(id, self, self->isVisible());
        };
        grid->tooltipFor = [self](int index) {
            if (!self || index < 0 || index >= self->m_results.size())
                return QString();
            return WholeCountryTable::submittedTooltip(self->m_results[index]);
        };
        // Both m_mode and m_seatGrid must be set before setResults(), which otherwise stores the
        // list and leaves the grid empty.
        m_seatGrid = grid;
        content = grid;
        setResults(m_results);
        break;
    }
    case Mode::Loading:
        content = NoData::loading(this);
        content->setMinimumHeight(160);
        break;
    case Mode::Centres:
        content = buildCentreView();
        break;
    case Mode::Failed: {
        // The seat's own rows could not be loaded: never another seat's in their place.
        QPointer<WholeCountryResultTable> self(this);
        content = NoData::failed(LoadFailure::resultText, [self] {
            if (self)
                WholeCountryTable::loadExpandedSeat(self);
        });
        content->setObjectName(QStringLiteral("seatFailed"));
        content->setMinimumHeight(200);
        break;
    }
    case Mode::NoCentres: {
        auto *label = Material::plainLabel(QStringLiteral("No center data available"), Material::font(13),
                                          Material::scheme().onSurfaceVariant);
        label->setObjectName(QStringLiteral("noCenterData"));
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumHeight(80);
        content = label;
        break;
    }
    }
    m_content = content;
    m_column->addWidget(content);
}

// Builds the back bar and the grid from the provider's present list of centres. It does not add
// the view to the layout; setMode() does that.
QWidget *WholeCountryResultTable::buildCentreView()
{
    const QList<ResultModel> centres = AppRoot::read<ProviderResult>().constituencyCenterResults();
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("centreView"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_backBar = new BackBar(int(centres.size()), [] { WholeCountryTable::backToAllConstituencies(); });
    column->addWidget(m_backBar);

    // Without an arrow there are four columns, so edges[4] is the right border and columnEdges()
    // finds an arrow width of 0.
    ResultGrid::Style style{.weights = {4, 3, 3, 3},
                            .captions = {QStringLiteral("কেন্দ্র"), QStringLiteral("1st"), QStringLiteral("2nd"),
                                         QStringLiteral("3rd")},
                            .headerBackground = QColor::fromRgba(0xFFE0E0E0),
                            .lineColor = QColor::fromRgba(0xFFBDBDBD),
                            .fullGrid = true,
                            .nameFontSize = 12};
    auto *grid = new ResultGrid(style);
    grid->setObjectName(QStringLiteral("centreTable"));
    QList<ResultGrid::Row> rows;
    rows.reserve(centres.size());
    // Centres carry no submitted share, so their names are centred in the row without a bar.
    for (const ResultModel &centre : centres)
        rows.append({centre.name, std::nullopt, WholeCountryTable::getTopThreePartiesFromResult(centre)});
    grid->setRows(std::move(rows));
    QPointer<WholeCountryResultTable> self(this);
    // The callback keeps its own copy of the list, so an index refers to the rows that were drawn
    // even after the provider has moved on to other centres.
    grid->onRowTap = [self, centres](int index) {
        if (self && index >= 0 && index < centres.size())
            showResultDetailsModal(self, centres[index], true);
    };
    m_centreGrid = grid;
    column->addWidget(grid);
    return view;
}

// Maps the panel state to a mode; the country panel keeps the Mode::Seats set at the start.
void WholeCountryResultTable::rebuild()
{
    const ProviderResult &provider = AppRoot::read<ProviderResult>();
    Mode mode = Mode::Seats;
    switch (WholeCountryTable::expandedSeatFigures().panel) {
    case WholeCountryTable::SeatFigures::Panel::country:
        break;
    case WholeCountryTable::SeatFigures::Panel::loading:
        mode = Mode::Loading;
        break;
    case WholeCountryTable::SeatFigures::Panel::failed:
        mode = Mode::Failed;
        break;
    case WholeCountryTable::SeatFigures::Panel::shown:
        // A loaded seat with an empty list gets its own message instead of a grid with a header
        // only.
        mode = provider.constituencyCenterResults().isEmpty() ? Mode::NoCentres : Mode::Centres;
        break;
    }
    // The centre view is made again only when what it shows may have changed.
    if (mode == Mode::Centres && m_mode == Mode::Centres && m_built && m_centreGrid
        && m_centreData == provider.constituencyCenterResults().constData())
        return;
    // The address of the list's buffer stands for its contents. Copies of a QList share one buffer
    // until one of them is changed, and the copy held by the centre grid's tap callback keeps that
    // buffer alive, so a different list cannot turn up at the same address while the grid exists.
    m_centreData = provider.constituencyCenterResults().constData();
    // For an unchanged mode other than Centres this returns at once, so most notifications leave
    // the seat grid and its hover state alone.
    setMode(mode);
}
