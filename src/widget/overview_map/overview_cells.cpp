/*
 * Paints and updates the cells of the overview tables: headers with a sort arrow, share bars with
 * a figure, and area names that can be tapped. Header and area taps go to the shared
 * ProviderOverviewMap. The cells keep their own copy of what they show, so a header follows a new
 * sort only through refreshSort(), and share and area cells take another row through setStat() and
 * setRow(). The size hints and the painting use the same paddings and must change together.
 */
#include "widget/overview_map/overview_cells.h"

#include "platform/assets.h"
#include "provider/app_root.h"
#include "provider/provider_overview_map.h"
#include "service/global_function.h"
#include "service/print.h"
#include "theme/color.h"
#include "widget/hyperlink.h"
#include "widget/material.h"
#include "widget/result/party_logo.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace {

ProviderOverviewMap &overview()
{
    return AppRoot::read<ProviderOverviewMap>();
}

QColor primaryColor()
{
    return ThemeColor::primary(Material::scheme());
}

constexpr int logoSide = 36;

} // namespace

// ---------------------------------------------------------------- HeaderCell

HeaderCell::HeaderCell(std::optional<QString> title, std::optional<PoliticalPartyModel> party, bool tappable,
                       QWidget *parent)
    : HoverTapWidget(parent), m_title(std::move(title)), m_party(std::move(party)), m_tappable(tappable)
{
    setObjectName(QStringLiteral("HeaderCell"));
    if (m_party) {
        const auto &state = overview();
        m_sorted = state.sortColumn() && *state.sortColumn() == m_party->initial;
        m_ascending = state.sortAscending();
        if (m_tappable)
            setCursor(Qt::PointingHandCursor);
        setToolTip(m_party->official_name);
    }
}

// Brings the arrow in line with the provider after a sort. An unchanged header returns without
// repainting, so calling this on a whole row is cheap; a title header has no sort state.
void HeaderCell::refreshSort()
{
    if (!m_party)
        return;
    const auto &state = overview();
    const bool sorted = state.sortColumn() && *state.sortColumn() == m_party->initial;
    const bool ascending = state.sortAscending();
    if (sorted == m_sorted && ascending == m_ascending)
        return;
    m_sorted = sorted;
    m_ascending = ascending;
    update();
}

QString HeaderCell::text() const
{
    if (m_title)
        return *m_title;
    if (m_party)
        return m_party->initial;
    return QStringLiteral("N/A");
}

QSize HeaderCell::sizeHint() const
{
    const QFontMetrics fm(Material::font(11, 700));
    // Padding of 12 above and below, plus 36 + 4 for a logo and its gap: a party header is 64 plus
    // the text height, a title header 24 plus it.
    return {60, 12 + (m_party ? logoSide + 4 : 0) + fm.height() + 12};
}

void HeaderCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_party)
        p.fillRect(rect(), m_party->color);
    if (takesTaps() && hovered())
        p.fillRect(rect(), QColor(0, 0, 0, 20));
    const QRect inner = rect().adjusted(4, 12, -4, -12);
    const QFont font = Material::font(11, 700);
    const QFontMetrics fm(font);
    const int contentHeight = (m_party ? logoSide + 4 : 0) + fm.height();
    int y = inner.top() + std::max(0, (inner.height() - contentHeight) / 2);
    if (m_party) {
        const QPixmap logo = PartyLogo::pixmap(m_party->logo, logoSide, devicePixelRatioF());
        if (!logo.isNull()) {
            const QSizeF size = logo.deviceIndependentSize();
            // QRect::center() rounds down for an even width, hence the + 1: in a 60 wide cell
            // inner runs from 4 to 55, center() gives 29, and the true middle is 30.
            p.drawPixmap(QPointF(inner.center().x() + 1 - size.width() / 2, y + (logoSide - size.height()) / 2), logo);
        }
        // The logo's room is used up even without a pixmap, so a party name stays at the same
        // height when its logo is absent.
        y += logoSide + 4;
    }
    QFont spaced = font;
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    const QFontMetrics sfm(spaced);
    const int arrow = m_sorted ? 12 : 0;
    const QString shown = sfm.elidedText(text(), Qt::ElideRight, std::max(0, inner.width() - arrow));
    const int textWidth = sfm.horizontalAdvance(shown);
    // Text and arrow are centred as one group. With 52 inside, a text of 20 and the arrow's 12, x
    // is 4 + (52 - 32) / 2 = 14 and the arrow starts at 34.
    int x = inner.left() + std::max(0, (inner.width() - textWidth - arrow) / 2);
    p.setFont(spaced);
    p.setPen(m_party ? QColor(Qt::white) : primaryColor());
    p.drawText(QRect(x, y, textWidth + 1, sfm.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    if (m_sorted) {
        p.setFont(Material::iconFont(12));
        p.setPen(Qt::white);
        p.drawText(QRect(x + textWidth, y, 12, sfm.height()), Qt::AlignCenter,
                   m_ascending ? QStringLiteral("arrow_upward") : QStringLiteral("arrow_downward"));
    }
}

void HeaderCell::tapped()
{
    // takesTaps() also makes sure that m_party holds a value before it is read. The arrow is not
    // changed here; it waits for refreshSort().
    if (takesTaps())
        Print::guarded("Sorting the overview table", [&] { overview().toggleSort(m_party->initial); });
}

// ---------------------------------------------------------------- PartyCell

PartyCell::PartyCell(const CountryStatModel &stat, const PoliticalPartyModel &party, QWidget *parent)
    : QWidget(parent), m_party(party)
{
    setObjectName(QStringLiteral("PartyCell"));
    m_percentage = ProviderOverviewMap::getPartyPercentage(stat, m_party.initial);
    m_shownFill = targetFill();
    updateToolTip(stat.name);
}

QString PartyCell::figure() const
{
    return toFixedHalfUp(m_percentage, 1) + QStringLiteral("%");
}

double PartyCell::targetFill() const
{
    // The bar is 50 pixels at 100 percent whatever the cell's width: a share of 12.4 gives 6.2.
    // NaN becomes 0, since it would pass unchanged through the clamp in fillWidth().
    const double fill = m_percentage / 100 * 50;
    return std::isnan(fill) ? 0 : fill;
}

double PartyCell::fillWidth() const
{
    // The 8 is the side padding of 4 that paintEvent() leaves twice. A cell 40 wide has a track of
    // 32, so a share of 80, worth 40, is cut to 32.
    const double track = std::max(0, width() - 8);
    return std::clamp(m_shownFill, 0.0, track);
}

void PartyCell::setStat(const CountryStatModel &stat)
{
    // The bar sets out from where it stands now, even in the middle of a run, so it does not jump.
    // The figure and the tooltip change at once.
    const double from = m_shownFill;
    m_percentage = ProviderOverviewMap::getPartyPercentage(stat, m_party.initial);
    updateToolTip(stat.name);
    // Standing on the new target during a run is not enough to stop here: the running animation
    // would carry the bar on to the old target, so it is restarted.
    if (from == targetFill() && !(m_animation && m_animation->state() == QAbstractAnimation::Running)) {
        update();
        return;
    }
    if (!m_animation) {
        m_animation = new QVariantAnimation(this);
        m_animation->setDuration(500);
        m_animation->setEasingCurve(QEasingCurve::Linear);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_shownFill = v.toDouble();
            update();
        });
    }
    m_animation->stop();
    m_animation->setStartValue(from);
    m_animation->setEndValue(targetFill());
    m_animation->start();
    update();
}

void PartyCell::updateToolTip(const QString &rowName)
{
    // The names come from the service: shown as text, never as markup.
    const QString text = m_party.official_name + QStringLiteral("\n") + rowName + QStringLiteral(" : ") + figure();
    // Escaping comes before the line breaks are put in; the other way round, the break tags would
    // be escaped too and shown as text.
    setToolTip(QStringLiteral("<div align=\"center\">") + text.toHtmlEscaped().replace(QStringLiteral("\n"), QStringLiteral("<br>"))
               + QStringLiteral("</div>"));
}

QSize PartyCell::sizeHint() const
{
    const QFontMetrics fm(Material::font(11, 700));
    return {60, 12 + trackHeight + 4 + fm.height() + 12};
}

void PartyCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect inner = rect().adjusted(4, 12, -4, -12);
    const QFont font = Material::font(11, 700);
    const QFontMetrics fm(font);
    const int contentHeight = trackHeight + 4 + fm.height();
    const int y = inner.top() + std::max(0, (inner.height() - contentHeight) / 2);
    const QRectF track(inner.left(), y, inner.width(), trackHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(0xFFE0E0E0u));
    p.drawRoundedRect(track, 6, 6);
    const double fill = fillWidth();
    if (fill > 0) {
        p.setBrush(m_party.color);
        p.drawRoundedRect(QRectF(track.left(), y, fill, trackHeight), 6, 6);
    }
    p.setFont(font);
    p.setPen(m_party.color);
    p.drawText(QRect(inner.left(), y + trackHeight + 4, inner.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(figure(), Qt::ElideRight, inner.width()));
}

// ---------------------------------------------------------------- TwoLineLabel

TwoLineLabel::TwoLineLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
    : QWidget(parent), m_text(text), m_font(font), m_color(color)
{
    // Mouse events pass through to the widget underneath, so a tap on the name reaches the link
    // around it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TwoLineLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void TwoLineLabel::setMaxLines(int lines)
{
    m_maxLines = std::max(1, lines);
    updateGeometry();
    update();
}

QStringList TwoLineLabel::shownLines() const
{
    QStringList lines;
    const int w = std::max(1, width());
    QTextLayout layout(m_text, m_font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (int i = 0; i < m_maxLines; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(w);
        const int start = line.textStart();
        // Only the last allowed line can be cut. With 30 characters, if line two starts at 14 and
        // holds 12, 26 is less than 30, so everything from 14 on is elided to the width.
        if (i == m_maxLines - 1 && start + line.textLength() < m_text.size()) {
            // The rest does not fit: the second line ends with an ellipsis.
            const QFontMetrics fm(m_font);
            lines << fm.elidedText(m_text.mid(start).simplified(), Qt::ElideRight, w);
            break;
        }
        lines << m_text.mid(start, line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

QSize TwoLineLabel::sizeHint() const
{
    const QFontMetrics fm(m_font);
    // Room for the allowed number of lines is asked for even if the text fills fewer, so the
    // height does not depend on the width.
    return {fm.horizontalAdvance(m_text), fm.lineSpacing() * m_maxLines};
}

void TwoLineLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(m_font);
    p.setPen(m_color);
    const QFontMetrics fm(m_font);
    int y = 0;
    for (const QString &line : shownLines()) {
        p.drawText(QRect(0, y, width(), fm.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += fm.lineSpacing();
    }
}

// ---------------------------------------------------------------- AreaCell

AreaCell::AreaCell(const QString &name, qint64 index, bool tappable, QWidget *parent)
    : AreaCell(CountryStatModel{name, {}}, index, tappable, parent)
{
}

AreaCell::AreaCell(const CountryStatModel &row, qint64 index, bool tappable, QWidget *parent)
    : QWidget(parent), m_row(row), m_index(index)
{
    setObjectName(QStringLiteral("AreaCell"));
    setFixedHeight(cellHeight);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *box = new QWidget;
    auto *inner = new QVBoxLayout(box);
    inner->setContentsMargins(4, 8, 4, 8);
    inner->setSpacing(0);
    m_label = new TwoLineLabel(QString(), Material::font(11, 600), primaryColor());
    inner->addWidget(m_label);
    m_caption = new TwoLineLabel(QString(), Material::font(10), QColor::fromRgba(0xFF757575u));
    m_caption->setObjectName(QStringLiteral("areaCaption"));
    m_caption->setMaxLines(1);
    inner->addWidget(m_caption);
    inner->addStretch(1);
    if (tappable) {
        layout->addWidget(Hyperlink::widget(0, box, [this] { tap(); }));
    } else {
        layout->addWidget(box);
    }
    // Comes last because it writes into both labels, which must exist by now.
    setRow(row);
}

QString AreaCell::caption() const
{
    // isHidden() reports the label's own flag, so this also answers correctly before the cell is
    // on screen, when isVisible() would be false.
    return m_caption->isHidden() ? QString() : m_caption->text();
}

void AreaCell::setRow(const CountryStatModel &row)
{
    m_row = row;
    m_label->setText(row.name);
    // The name keeps its two lines unless a namesake needs telling apart.
    m_label->setMaxLines(row.distinction.isEmpty() ? 2 : 1);
    m_caption->setText(row.distinction);
    m_caption->setVisible(!row.distinction.isEmpty());
}

void AreaCell::tap()
{
    // m_row is read at the time of the tap, so after setRow() the same link opens the new row.
    Print::guarded("Opening an overview area", [&] { overview().handleAreaCellTap(this, m_row); });
}
