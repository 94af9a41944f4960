/*
 * Builds the details sheet of one result: name, alliance shares, turnout bar with its two numbers,
 * and a scrolling table of votes per party. Everything is made in the ResultDetailsSheet
 * constructor from the given result, with figures and texts coming from result_display, and
 * nothing is refreshed afterwards. AllianceShares and TurnoutBar are self-contained parts of the
 * column, while buildVoteCountTable fills a GridTable that goes into the scroll area.
 * showResultDetailsModal is the entry that creates the sheet and opens it as a modal.
 */
#include "widget/result/result_details_sheet.h"

#include "platform/assets.h"
#include "provider/result_display.h"
#include "service/political_party.h"
#include "widget/info_tile.h"
#include "widget/material.h"
#include "widget/modal_bottom_sheet.h"
#include "widget/result/grid_table.h"
#include "widget/result/party_logo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QLabel *boldLabel(const QString &text, int size, const QColor &color, Qt::Alignment alignment)
{
    QLabel *label = Material::plainLabel(text, Material::font(size, 700), color);
    label->setAlignment(alignment);
    return label;
}

// The table's area asks for more height than any window has, so the sheet always stands
// at its full 85 % and the table takes whatever the parts above it leave.
class FillingScrollArea : public QScrollArea
{
public:
    // The excess height is only a wish: the layout squeezes this area down, since a scroll area
    // can be far smaller than its hint.
    QSize sizeHint() const override { return QSize(QScrollArea::sizeHint().width(), 100000); }
};

} // namespace

AllianceShares::AllianceShares(const ResultModel &result, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("allianceShares"));
    const result_display::AllianceTotals totals = result_display::allianceTotals(result);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto *logo = new QLabel;
    logo->setObjectName(QStringLiteral("allianceLogo"));
    const QImage image = Assets::image(QStringLiteral("assets/jot-logo.png"));
    if (!image.isNull()) {
        const qreal dpr = devicePixelRatioF();
        // Scaling to device pixels and then setting the ratio keeps the logo 64 logical pixels
        // high yet sharp: at a ratio of 1.5 the pixmap has 96 rows. If the image cannot be read,
        // the label stays empty and the shares still appear.
        QPixmap pm = QPixmap::fromImage(image.scaledToHeight(int(64 * dpr), Qt::SmoothTransformation));
        pm.setDevicePixelRatio(dpr);
        logo->setPixmap(pm);
    }
    logo->setAlignment(Qt::AlignCenter);
    column->addWidget(logo, 0, Qt::AlignHCenter);

    // Two columns spread evenly: the served alliance on the left, its rival on the right.
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    auto *left = new QVBoxLayout;
    left->setSpacing(0);
    m_tessaranShare = boldLabel(result_display::tessaranShareText(result), 24, tessaranColor(), Qt::AlignRight);
    m_tessaranShare->setObjectName(QStringLiteral("tessaranShare"));
    m_tessaranVotes = boldLabel(result_display::countText(totals.tessaran), 16, tessaranColor(), Qt::AlignRight);
    m_tessaranVotes->setObjectName(QStringLiteral("tessaranVotes"));
    left->addWidget(m_tessaranShare, 0, Qt::AlignRight);
    left->addWidget(m_tessaranVotes, 0, Qt::AlignRight);
    auto *right = new QVBoxLayout;
    right->setSpacing(0);
    m_bnpShare = boldLabel(result_display::bnpShareText(result), 21, bnpColor(), Qt::AlignLeft);
    m_bnpShare->setObjectName(QStringLiteral("bnpShare"));
    m_bnpVotes = boldLabel(result_display::countText(totals.bnp), 16, bnpColor(), Qt::AlignLeft);
    m_bnpVotes->setObjectName(QStringLiteral("bnpVotes"));
    right->addWidget(m_bnpShare, 0, Qt::AlignLeft);
    right->addWidget(m_bnpVotes, 0, Qt::AlignLeft);
    // The three equal stretches split the spare width, so the gap between the two columns matches
    // the gaps at the sides.
    row->addStretch(1);
    row->addLayout(left);
    row->addStretch(1);
    row->addLayout(right);
    row->addStretch(1);
    column->addLayout(row);
}

TurnoutBar::TurnoutBar(double fraction, QWidget *parent) : QWidget(parent), m_fraction(fraction)
{
    setObjectName(QStringLiteral("turnoutBar"));
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TurnoutBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme &s = Material::scheme();
    const QRectF track = rect();
    const qreal r = track.height() / 2;
    QPainterPath all;
    all.addRoundedRect(track, r, r);
    p.fillPath(all, s.primaryContainer.isValid() ? s.primaryContainer : Material::withAlpha(s.primary, 0.2));
    // Keeps the filled part inside the track: a fraction of 1.2 draws a full bar, and 0.45 on a
    // track 300 wide fills 135. At zero or below only the track is drawn.
    const double shown = std::clamp(m_fraction, 0.0, 1.0);
    if (shown <= 0)
        return;
    QPainterPath filled;
    filled.addRoundedRect(QRectF(track.left(), track.top(), track.width() * shown, track.height()), r, r);
    p.fillPath(filled, s.primary);
}

ResultDetailsSheet::ResultDetailsSheet(const ResultModel &result, bool isCenter, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("resultDetailsSheet"));
    const ColorScheme &s = Material::scheme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 20, 16, 0);
    column->setSpacing(12);

    m_name = Material::plainLabel(result.name, Material::font(18, 700), s.primary);
    m_name->setObjectName(QStringLiteral("detailsName"));
    m_name->setAlignment(Qt::AlignCenter);
    m_name->setWordWrap(true);
    column->addWidget(m_name);

    m_shares = new AllianceShares(result);
    column->addWidget(m_shares);

    // The three totals are left out when isCenter is set. m_tiles then stays empty, so code that
    // reads it must not count on three entries.
    if (!isCenter) {
        auto *tiles = new QHBoxLayout;
        tiles->setSpacing(8);
        const std::pair<QString, std::optional<qint64>> totals[] = {
            {QStringLiteral("মোট সেন্টার"), result.totalCenter},
            {QStringLiteral("এনরোল হয়েছে"), result.totalEnrolled},
            {QStringLiteral("সাবমিট করেছে"), result.totalSubmitted}};
        for (const auto &[label, value] : totals) {
            auto *tile = new InfoTile(label, value);
            // With the width hint ignored and equal stretch, each tile gets a third of the row
            // however long its label is.
            tile->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            m_tiles.append(tile);
            tiles->addWidget(tile, 1);
        }
        column->addLayout(tiles);
    }

    auto *turnout = new QVBoxLayout;
    turnout->setSpacing(6);
    m_bar = new TurnoutBar(result_display::turnoutFraction(result));
    turnout->addWidget(m_bar);
    auto *numbers = new QHBoxLayout;
    m_cast = Material::plainLabel(QStringLiteral("ভোট দিয়েছে: ") + result_display::countText(result.castingNum),
                                  Material::font(12), s.onSurfaceVariant);
    m_cast->setObjectName(QStringLiteral("castText"));
    m_total = Material::plainLabel(QStringLiteral("মোট ভোটার: ") + result_display::countText(result.totalNum),
                                   Material::font(12), s.onSurfaceVariant);
    m_total->setObjectName(QStringLiteral("totalText"));
    numbers->addWidget(m_cast);
    numbers->addStretch(1);
    numbers->addWidget(m_total);
    turnout->addLayout(numbers);
    column->addLayout(turnout);

    m_table = buildVoteCountTable(result);
    m_area = new FillingScrollArea;
    m_area->setObjectName(QStringLiteral("voteTableArea"));
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setWidgetResizable(true);
    // The resizable host follows the viewport's width, so long party names wrap in their cells
    // instead of making the table scroll sideways.
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->viewport()->setAutoFillBackground(false);
    Material::styleScrollBars(m_area);
    auto *tableHost = new QWidget;
    tableHost->setAutoFillBackground(false);
    auto *hostColumn = new QVBoxLayout(tableHost);
    // The bottom margin sits inside the scrolled host, not in the sheet's column, so rows run to
    // the sheet's edge and the gap shows only at the end of the list.
    hostColumn->setContentsMargins(0, 0, 0, 16);
    hostColumn->addWidget(m_table);
    // Takes up the spare height under a short table, which would otherwise be spread over its
    // rows.
    hostColumn->addStretch(1);
    m_area->setWidget(tableHost);
    column->addWidget(m_area, 1);
}

// Makes one heading row and then one row per entry of detailsRows, in the order it returns them.
// The table has no parent yet; the constructor gives it one by adding it to the scrolled host's
// layout.
GridTable *ResultDetailsSheet::buildVoteCountTable(const ResultModel &result)
{
    const ColorScheme &s = Material::scheme();
    auto *table = new GridTable(QColor::fromRgba(0xFFE0E0E0u));
    table->setObjectName(QStringLiteral("voteCountTable"));
    // The columns share the width 2 : 4 : 3 after the lines are taken off: a table 364 wide has
    // four 1 px lines, and the remaining 360 splits into 80, 160 and 120.
    table->setColumnStretch(0, 2);
    table->setColumnStretch(1, 4);
    table->setColumnStretch(2, 3);
    const QMargins padding(8, 8, 8, 8);
    const QColor header = QColor::fromRgba(0xFFEEEEEEu);
    const QColor body = s.surfaceContainerLowest.isValid() ? s.surfaceContainerLowest : QColor(Qt::white);
    const QString heads[] = {QStringLiteral("প্রতীক"), QStringLiteral("দলের নাম"), QStringLiteral("ভোট সংখ্যা")};
    for (int c = 0; c < 3; ++c)
        table->setTextCell(0, c, heads[c], Material::font(13, 700), s.onSurface, Qt::AlignCenter, header, padding);

    // Row 0 holds the headings, so the entries start at 1.
    int row = 1;
    for (const PartyVoteEntry &entry : result_display::detailsRows(result)) {
        const std::optional<PoliticalPartyModel> party = getPartyFromPartyName(entry.name);
        // The logo stays null in three cases: the name matches no party, the party has no logo
        // path, or the asset cannot be read. Each of them leads to the text cell below, so the
        // symbol column is never blank for a named entry.
        const QPixmap logo = party && !party->logo.isEmpty() ? PartyLogo::pixmap(party->logo, 24, table->devicePixelRatioF())
                                                             : QPixmap();
        if (!logo.isNull()) {
            auto *symbol = new QLabel;
            symbol->setPixmap(logo);
            symbol->setAlignment(Qt::AlignCenter);
            symbol->setContentsMargins(padding);
            symbol->setObjectName(QStringLiteral("partySymbol"));
            table->setCell(row, 0, symbol, body);
        } else {
            table->setTextCell(row, 0, entry.name, Material::font(13, 700), s.onSurface, Qt::AlignCenter, body, padding);
        }
        // An unknown party keeps its raw entry name here, and so shows the same text in the first
        // two columns.
        table->setTextCell(row, 1, party ? party->bn_name : entry.name, Material::font(13), s.onSurface,
                           Qt::AlignLeft | Qt::AlignVCenter, body, padding);
        table->setTextCell(row, 2, result_display::countText(entry.votes), Material::font(13, 700), s.onSurface,
                           Qt::AlignRight | Qt::AlignVCenter, body, padding);
        ++row;
    }
    return table;
}

// The sheet is created without a parent and handed straight to ModalBottomSheet::open, whose frame
// is returned to the caller. The result is only read while the sheet is being built here.
SheetFrame *showResultDetailsModal(QObject *context, const ResultModel &result, bool isCenter)
{
    return ModalBottomSheet::open(context, new ResultDetailsSheet(result, isCenter));
}
