/*
 * Presents one candidate: a header card with photo, names and seat, and, when the state offers it,
 * a card with the seat's result. The state object decides between loading, no result and summary,
 * and rebuildResult() swaps the body of the result card to match. The summary's numbers are read
 * from ProviderResult, so a change there redraws a summary already on screen. An event filter on
 * the list's content follows its width to centre a lone card or to drop the spacer between two
 * columns.
 */
#include "view/candidates/candidate_details.h"

#include "provider/app_root.h"
#include "provider/provider_result.h"
#include "service/local_function.h"
#include "service/print.h"
#include "theme/border_radius.h"
#include "widget/candidate_photo.h"
#include "widget/list_tiles.h"
#include "widget/material.h"
#include "widget/no_data.h"
#include "widget/responsive_list_view.h"
#include "widget/theme_app_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace candidate_details_ui {

// The party's share of the votes cast: a rounded bar on a grey track; a value above 1
// draws a full bar.
class ShareBar : public QWidget
{
public:
    // The value is a fraction, 0 for empty and 1 for full. It is stored as given and limited only
    // when painted, so value() may return more than 1.
    ShareBar(double value, QColor color, QWidget *parent = nullptr) : QWidget(parent), m_value(value), m_color(color)
    {
        setObjectName(QStringLiteral("shareBar"));
        setFixedHeight(12);
    }
    double value() const { return m_value; }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QRectF track = rect();
        p.setBrush(QColor::fromRgba(0xFFEEEEEEu));
        p.drawRoundedRect(track, ThemeBorderRadius::r1, ThemeBorderRadius::r1);
        // Limits the drawn part only: 1.3 fills the track and a negative value leaves it empty.
        const double fraction = std::clamp(m_value, 0.0, 1.0);
        if (fraction > 0) {
            // Draws the full rounded shape again but clipped to the share, so the left corners
            // match the track even for a tiny value. On a track 200 wide, 0.25 colours the first
            // 50 pixels and ends in a straight edge.
            p.setClipRect(QRectF(track.left(), track.top(), track.width() * fraction, track.height()));
            p.setBrush(m_color);
            p.drawRoundedRect(track, ThemeBorderRadius::r1, ThemeBorderRadius::r1);
        }
    }

private:
    double m_value;
    QColor m_color;
};

// The seat chip: the seat's name on a rounded box in the primary container colour.
class SeatChip : public QLabel
{
public:
    explicit SeatChip(const QString &text, QWidget *parent = nullptr) : QLabel(parent)
    {
        setObjectName(QStringLiteral("seatChip"));
        // Set before the text, so a name containing markup characters is shown literally.
        setTextFormat(Qt::PlainText);
        setText(text);
        setFont(Material::font(18, 700));
        setAlignment(Qt::AlignCenter);
        // Padding between the text and the edge of the painted box; the label's size hint includes
        // it.
        setContentsMargins(16, 6, 16, 6);
        Material::setTextColor(this, Material::scheme().onPrimaryContainer);
    }

protected:
    void paintEvent(QPaintEvent *e) override
    {
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(Material::scheme().primaryContainer);
            p.drawRoundedRect(QRectF(rect()), ThemeBorderRadius::r2, ThemeBorderRadius::r2);
        }
        // The text comes last, on top of the box.
        QLabel::paintEvent(e);
    }
};

// The look shared by the header and the result card, so both change together. The caller becomes
// responsible for the card and gives it a parent by adding it to a layout.
Card *whiteCard()
{
    auto *card = new Card;
    card->setBackground(Qt::white);
    card->setRadius(ThemeBorderRadius::r3);
    card->setShadows(ThemeShadow::primary(Material::scheme()));
    return card;
}

// One row of the summary: icon, label and value on the row colour at 10 %, framed at 30 %.
QWidget *infoRow(const QColor &color, const QString &icon, const QString &label, const QString &value,
                 const QString &name)
{
    auto *row = new Card;
    row->setObjectName(name);
    QColor ground = color;
    // Alpha runs to 255, so 26 is about 10 % and the 77 below about 30 %.
    ground.setAlpha(26);
    QColor frame = color;
    frame.setAlpha(77);
    row->setBackground(ground);
    row->setBorder(frame, 1);
    row->setRadius(ThemeBorderRadius::r2);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(12, 12, 12, 12);
    line->setSpacing(8);
    line->addWidget(new IconLabel(icon, 20, color), 0, Qt::AlignVCenter);
    auto *caption = Material::plainLabel(label, Material::font(14, 500), QColor(0, 0, 0, 222));
    caption->setObjectName(QStringLiteral("rowLabel"));
    caption->setWordWrap(true);
    // The stretch gives the caption all spare width and lets it wrap, while the value beside it
    // keeps its natural width on one line.
    line->addWidget(caption, 1, Qt::AlignVCenter);
    auto *shown = Material::plainLabel(value, Material::font(16, 700), color);
    shown->setObjectName(QStringLiteral("rowValue"));
    line->addWidget(shown, 0, Qt::AlignVCenter);
    return row;
}

} // namespace candidate_details_ui

using namespace candidate_details_ui;

CandidateDetails::CandidateDetails(QString candidateBn, QString constituencyBn, QString party,
                                   std::optional<QString> constituencyId, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CandidateDetails"));
    // The page paints its own ground instead of letting what lies behind it show through.
    setAutoFillBackground(true);
    // Made before the first frame: with a seat id the load starts here, so that frame
    // already shows the loading text.
    m_state = new CandidateDetailsState(std::move(candidateBn), std::move(constituencyBn), std::move(party),
                                        std::move(constituencyId), this, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    ThemeAppBar::install(this, m_appBar, ThemeAppBar::transparent(this, CandidateDetailsState::title));

    // The order is header, spacer, result. fitWidth() relies on the spacer standing between the
    // two cards.
    std::vector<QWidget *> items;
    items.push_back(headerCard());
    m_spacer = new QWidget;
    m_spacer->setObjectName(QStringLiteral("spacer"));
    m_spacer->setFixedHeight(16);
    items.push_back(m_spacer);
    // Without this section m_resultCard stays null, which rebuildResult() and fitWidth() take as
    // the sign of a page with one card.
    if (m_state->hasResultSection())
        items.push_back(resultSection());
    ResponsiveListView::Options options;
    options.padding = QMargins(16, 16, 16, 40);
    m_list = new ResponsiveListView(items, options);
    m_list->setObjectName(QStringLiteral("detailsList"));
    column->addWidget(m_list, 1);
    // The width that matters is that of the list's content, not of this page, so its resize events
    // are watched.
    m_list->content()->installEventFilter(this);

    connect(m_state, &CandidateDetailsState::changed, this,
            [this] { Print::guarded("Candidate details", [this] { rebuildResult(); }); });
    // The summary shows the seat result as ProviderResult holds it now.
    connect(&AppRoot::read<ProviderResult>(), &ProviderBase::changed, this, [this] {
        // In the other two states the body shows nothing from the provider, so its changes can be
        // ignored.
        if (m_resultState == QLatin1String("summary"))
            Print::guarded("Candidate details", [this] {
                // Emptied on purpose: the wanted state is usually still "summary", and
                // rebuildResult() would otherwise return early and keep the old numbers.
                m_resultState.clear();
                rebuildResult();
            });
    });
    // Fills the result card for the first time; until now it holds only its title.
    rebuildResult();
}

CandidateDetails::~CandidateDetails() = default;

bool CandidateDetails::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->content() && event->type() == QEvent::Resize)
        fitWidth();
    // The event is only observed and passed on, so the content still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

// Runs on each resize of the content and handles two layouts: one card is centred by equal side
// margins, two cards need the spacer only while they are not side by side. The column count is
// asked for the width without the side padding, so a content 1000 wide is judged as 968.
void CandidateDetails::fitWidth()
{
    static constexpr int side = 16;
    const int width = m_list->content()->width();
    if (!m_resultCard) {
        // One card: at most as wide as one column may be, in the middle.
        static constexpr int readable = 536;
        // Centres a column of 536 but never goes below the normal side padding. A width of 1000
        // gives margins of 232; at 400 the formula gives -68, so 16 is used.
        const int margin = std::max(side, (width - readable) / 2);
        const QMargins now = m_list->grid()->contentsMargins();
        // Setting margins makes the layout run again, so it is skipped when nothing changed.
        if (now.left() != margin)
            m_list->grid()->setContentsMargins(margin, now.top(), margin, now.bottom());
        return;
    }
    // Two columns: the header and the result side by side rather than the header beside
    // an empty spacer and the result alone below.
    m_spacer->setVisible(ResponsiveGridLayout::columnsFor(width - 2 * side) != 2);
}

QString CandidateDetails::resultState() const
{
    // One of "loading", "none" or "summary"; it stays empty on a page without a result section.
    return m_resultState;
}

// Built once from the state's texts and not rebuilt later, so it suits only values that stay fixed
// for the life of the page.
QWidget *CandidateDetails::headerCard()
{
    const ColorScheme &s = Material::scheme();
    Card *card = whiteCard();
    card->setObjectName(QStringLiteral("headerCard"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 20);
    column->setSpacing(8);

    CandidatePhoto::Look look;
    look.badgeRadius = 22;
    look.badgeRing = 3;
    look.badgeInset = 12;
    look.placeholderInset = 48;
    look.cornerRadius = ThemeBorderRadius::r2;
    look.background = QColor::fromRgba(0xFFF5F5F5u);
    auto *photo = new CandidatePhoto(m_state->constituencyBn(), m_state->party(), look);
    // A fixed height, so the card does not jump when the picture's size differs or no picture is
    // there.
    photo->setFixedHeight(300);
    column->addWidget(photo);
    // Comes on top of the layout's own spacing of 8, so the photo stands 16 above the name.
    column->addSpacing(8);

    auto *name = Material::plainLabel(m_state->candidateBn(), Material::font(22, 700), s.primary);
    name->setObjectName(QStringLiteral("candidateName"));
    name->setAlignment(Qt::AlignHCenter);
    name->setWordWrap(true);
    column->addWidget(name);
    auto *partyLine =
        Material::plainLabel(getPartyFullName(m_state->party()), Material::font(16, 500), QColor(0, 0, 0, 222));
    partyLine->setObjectName(QStringLiteral("partyLine"));
    partyLine->setAlignment(Qt::AlignHCenter);
    partyLine->setWordWrap(true);
    column->addWidget(partyLine);
    column->addSpacing(4);
    column->addWidget(new SeatChip(m_state->constituencyBn()), 0, Qt::AlignHCenter);
    return card;
}

// Makes only the frame and the title row. It also sets the card and column pointers, so it has to
// run before rebuildResult() can add a body.
QWidget *CandidateDetails::resultSection()
{
    const ColorScheme &s = Material::scheme();
    Card *card = whiteCard();
    card->setObjectName(QStringLiteral("resultCard"));
    m_resultCard = card;
    m_resultColumn = new QVBoxLayout(card);
    m_resultColumn->setContentsMargins(16, 16, 16, 16);
    m_resultColumn->setSpacing(12);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(new IconLabel(QStringLiteral("bar_chart"), 24, s.primary));
    auto *title = Material::plainLabel(CandidateDetailsState::summaryTitle, Material::font(18, 700), s.primary);
    title->setObjectName(QStringLiteral("resultTitle"));
    titleRow->addWidget(title, 1);
    m_resultColumn->addLayout(titleRow);
    return card;
}

void CandidateDetails::rebuildResult()
{
    // A page without a result section has nothing to swap.
    if (!m_resultCard)
        return;
    QString wanted;
    // Loading is tested first, so a result already held is not shown while a load is running.
    if (m_state->isLoading())
        wanted = QStringLiteral("loading");
    else if (!m_state->constituencyResult())
        wanted = QStringLiteral("none");
    else
        wanted = QStringLiteral("summary");
    // Repeated signals for the same state keep the present body, which avoids flicker and needless
    // layout. The second test lets the first call through, when there is no body yet.
    if (wanted == m_resultState && m_resultBody)
        return;
    m_resultState = wanted;
    if (m_resultBody) {
        m_resultColumn->removeWidget(m_resultBody);
        // Deleted later because this code can be reached from a signal, and an immediate delete
        // could remove a widget still in use further up the call chain.
        m_resultBody->deleteLater();
        // Removing a widget from a layout does not hide it, and the deletion waits for the event
        // loop. Without this the old body would be drawn over the new one for a moment.
        m_resultBody->hide();
        m_resultBody = nullptr;
    }
    if (wanted == QLatin1String("loading")) {
        m_resultBody = NoData::loading(this, CandidateDetailsState::loadingText);
        m_resultBody->setObjectName(QStringLiteral("resultLoading"));
    } else if (wanted == QLatin1String("none")) {
        auto *text = Material::plainLabel(CandidateDetailsState::noResultText, Material::font(14),
                                          QColor::fromRgba(0xFF9E9E9Eu));
        text->setAlignment(Qt::AlignHCenter);
        text->setContentsMargins(0, 16, 0, 16);
        text->setObjectName(QStringLiteral("noResult"));
        m_resultBody = text;
    } else {
        m_resultBody = summary();
    }
    // Appended after the title row, the only other item in this column once the old body is
    // removed.
    m_resultColumn->addWidget(m_resultBody);
    // The card's height has probably changed with its body, so the grid must drop its cached sizes
    // and measure again.
    m_list->grid()->invalidate();
}

// The state object decided that a summary is due, but the numbers come from the shared provider,
// which may have been emptied meanwhile. Hence the second check for a result, and a box that holds
// either the rows or a single line of text.
QWidget *CandidateDetails::summary()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("summary"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const std::optional<ResultModel> &result = AppRoot::read<ProviderResult>().constituencyResult();
    if (!result) {
        // The store no longer holds a seat result: the plain no-result text.
        auto *text = Material::plainLabel(CandidateDetailsState::noResultText, Material::font(14),
                                          Material::scheme().onSurface);
        text->setObjectName(QStringLiteral("summaryNoResult"));
        text->setAlignment(Qt::AlignHCenter);
        column->addWidget(text);
        return box;
    }
    const ColorScheme &s = Material::scheme();
    // Picks this candidate's party out of the seat's result and supplies the finished texts, so
    // the rows below do no arithmetic.
    const CandidateSeatSummary sum = CandidateSeatSummary::of(*result, m_state->party());
    column->addWidget(infoRow(s.primary, QStringLiteral("how_to_vote"), sum.votesLabel, sum.votesText,
                              QStringLiteral("votesRow")));
    column->addWidget(infoRow(QColor::fromRgba(0xFF4CAF50u), QStringLiteral("percent"), QStringLiteral("ভোটের শতাংশ"),
                              sum.shareText, QStringLiteral("shareRow")));
    column->addWidget(infoRow(QColor::fromRgba(0xFF2196F3u), QStringLiteral("ballot"), QStringLiteral("মোট ভোট"),
                              sum.castText, QStringLiteral("castRow")));
    column->addWidget(infoRow(QColor::fromRgba(0xFFFF9800u), QStringLiteral("location_on"), QStringLiteral("মোট সেন্টার"),
                              sum.centersText, QStringLiteral("centersRow")));
    column->addWidget(infoRow(QColor::fromRgba(0xFF009688u), QStringLiteral("check_circle"),
                              QStringLiteral("সাবমিট করেছে"), sum.submittedText, QStringLiteral("submittedRow")));
    column->addSpacing(4);
    column->addWidget(Material::plainLabel(QStringLiteral("ভোট অগ্রগতি"), Material::font(14, 700), s.onSurface));
    // Takes 4 back from the column spacing of 8, so the bar sits closer to its caption than the
    // rows do to each other.
    column->addSpacing(-4);
    // The bar gets the numeric share and the party's own colour, while the row above shows the
    // share as text.
    column->addWidget(new ShareBar(sum.progress, getPartyColor(m_state->party())));
    return box;
}
