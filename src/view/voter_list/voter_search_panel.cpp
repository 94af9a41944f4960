/*
 * Builds the simple and the advanced search boxes once, stacks them above a chip that switches
 * modes, and shows one box at a time. Text fields edit controllers that belong to the search's
 * interface, while the checkbox, its caption, the search button and the chip call methods on it.
 * The way back is the search's changed signal, which runs sync to set visibility, the tick and the
 * chip's face. The build methods must all have run before sync, because it uses the widgets they
 * store.
 */
#include "view/voter_list/voter_search_panel.h"

#include "model/voter_list_search.h"
#include "model/voter_list_texts.h"
#include "theme/border_radius.h"
#include "widget/action_button.h"
#include "widget/hyperlink.h"
#include "widget/list_tiles.h"
#include "widget/material.h"
#include "widget/responsive_list_view.h"
#include "widget/theme_text_field.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A Material checkbox: an 18 px rounded box, filled with the primary colour and a
// white tick when checked, inside a 40 px tap target.
class MaterialCheckBox : public QCheckBox
{
public:
    MaterialCheckBox() { setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }
    // The box has no text to derive a size from, so the full tap target is reported as its size.
    QSize sizeHint() const override { return QSize(40, 40); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // A plain QCheckBox takes clicks only where the style puts its indicator and label; here the
    // whole 40 px square counts.
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme &s = Material::scheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The faint disc behind the box marks hover or keyboard focus, tinted with the primary
        // colour when checked.
        if (underMouse() || hasFocus()) {
            p.setPen(Qt::NoPen);
            p.setBrush(Material::withAlpha(isChecked() ? s.primary : s.onSurface, 0.08));
            p.drawEllipse(rect());
        }
        // Centred in the 40 px square: 11 + 18 / 2 = 20 on both axes.
        const QRectF box(QPointF(11, 11), QSizeF(18, 18));
        if (isChecked()) {
            p.setPen(Qt::NoPen);
            p.setBrush(s.primary);
            p.drawRoundedRect(box, 2, 2);
            p.setPen(s.onPrimary);
            p.setFont(Material::iconFont(16));
            p.drawText(box, Qt::AlignCenter, QStringLiteral("check"));
        } else {
            p.setPen(QPen(s.onSurfaceVariant, 2));
            p.setBrush(Qt::NoBrush);
            // A 2 px pen paints 1 px to each side of its path, so the path is moved in by 1 and
            // the outline's outer edge matches the filled 18 px box.
            p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 2, 2);
        }
    }
};

QFrame *divider()
{
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const ColorScheme &s = Material::scheme();
    // Uses outline when the scheme has no valid outlineVariant; the card borders below choose in
    // the same way.
    line->setStyleSheet(QStringLiteral("background-color: %1;")
                            .arg((s.outlineVariant.isValid() ? s.outlineVariant : s.outline).name(QColor::HexArgb)));
    return line;
}

} // namespace

VoterSearchPanel::VoterSearchPanel(VoterListSearch *search, QWidget *parent) : QWidget(parent), m_search(search)
{
    setObjectName(QStringLiteral("voterSearchPanel"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // The three build methods fill the member pointers that sync dereferences, so they come before
    // the first sync call.
    m_simple = buildSimple();
    m_advanced = buildAdvanced();
    v->addWidget(m_simple);
    v->addWidget(m_advanced);
    v->addWidget(buildToggle());
    connect(m_search, &VoterListSearch::changed, this, &VoterSearchPanel::sync);
    sync();
}

QWidget *VoterSearchPanel::buildSimple()
{
    const ColorScheme &s = Material::scheme();
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("simpleSearch"));
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 8, 0, 0);
    v->setSpacing(0);

    ThemeTextFieldArgs args;
    args.label = VoterListTexts::searchHint;
    // The field works on the search's own controller, so the typed text needs no copying from here
    // and outlasts a switch of mode.
    args.controller = m_search->searchField();
    args.hideLabel = true;
    args.maxLines = 1;
    args.textInputAction = TextInputAction::search;
    args.suffix = new IconLabel(QStringLiteral("search"), 24, s.onSurfaceVariant);
    m_searchField = new ThemeTextField(args);
    m_searchField->setObjectName(QStringLiteral("voterSearchField"));
    v->addWidget(m_searchField);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(6, 0, 16, 4);
    row->setSpacing(0);
    m_fuzzy = new MaterialCheckBox;
    m_fuzzy->setObjectName(QStringLiteral("fuzzyCheckBox"));
    m_fuzzy->setCursor(Qt::PointingHandCursor);
    // The box has already flipped when this runs, so the new value is passed on rather than a
    // request to toggle.
    connect(m_fuzzy, &QCheckBox::toggled, this, [this](bool on) { m_search->setUseFuzzySearch(on); });
    row->addWidget(m_fuzzy, 0, Qt::AlignVCenter);
    // Tapping the words flips the value in the search and leaves the box alone; the box follows in
    // sync once changed arrives.
    m_fuzzyText = Hyperlink::text([this] { m_search->toggleUseFuzzySearch(); }, QMargins(2, 6, 8, 6),
                                  TextStyle{Material::font(14), s.onSurface}, VoterListTexts::fuzzyCheckbox);
    m_fuzzyText->setObjectName(QStringLiteral("fuzzyText"));
    row->addWidget(m_fuzzyText, 0, Qt::AlignVCenter);
    row->addStretch(1);
    v->addLayout(row);
    return box;
}

QWidget *VoterSearchPanel::buildAdvanced()
{
    const ColorScheme &s = Material::scheme();
    auto *outer = new QWidget;
    outer->setObjectName(QStringLiteral("advancedSearch"));
    auto *o = new QVBoxLayout(outer);
    o->setContentsMargins(16, 12, 16, 4);
    auto *card = new Card;
    card->setBackground(s.surfaceContainerLowest.isValid() ? s.surfaceContainerLowest : s.surface);
    card->setBorder(s.outlineVariant.isValid() ? s.outlineVariant : s.outline);
    card->setRadius(ThemeBorderRadius::r3);
    auto *v = new QVBoxLayout(card);
    v->setContentsMargins(0, 12, 0, 0);
    v->setSpacing(0);

    // The order must match VoterListSearch::AdvancedField, since the loop below uses one index for
    // both: i = 1 pairs nameBnLabel with AdvancedField(1) and names the widget advancedField1.
    const QString labels[VoterListSearch::advancedFieldCount] = {
        VoterListTexts::serialLabel,   VoterListTexts::nameBnLabel, VoterListTexts::fatherBnLabel,
        VoterListTexts::motherBnLabel, VoterListTexts::dobLabel,    VoterListTexts::addressLabel,
    };
    auto *fields = new QWidget;
    auto *grid = new ResponsiveGridLayout(fields);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacings(0, 4);
    for (int i = 0; i < VoterListSearch::advancedFieldCount; ++i) {
        ThemeTextFieldArgs args;
        args.label = labels[i];
        args.controller = m_search->advancedField(VoterListSearch::AdvancedField(i));
        args.maxLines = 1;
        args.textInputAction = TextInputAction::search;
        auto *field = new ThemeTextField(args);
        field->setObjectName(QStringLiteral("advancedField%1").arg(i));
        grid->addWidget(field);
    }
    v->addWidget(fields);
    // The advanced search is started from this button; the fields themselves are given no callback
    // here.
    m_searchButton = new ActionButton(VoterListTexts::searchButton, [this] { m_search->filterVotersAdvanced(); });
    m_searchButton->setObjectName(QStringLiteral("advancedSearchButton"));
    v->addWidget(m_searchButton);
    o->addWidget(card);
    return outer;
}

QWidget *VoterSearchPanel::buildToggle()
{
    const ColorScheme &s = Material::scheme();
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(16, 4, 16, 4);
    h->setSpacing(8);
    // This line and the one after the chip have the same stretch of 1, which keeps the chip in the
    // middle at any width.
    h->addWidget(divider(), 1, Qt::AlignVCenter);

    auto *inner = new Card;
    inner->setObjectName(QStringLiteral("modeChipFace"));
    inner->setBackground(s.surfaceContainerLow);
    inner->setBorder(s.outlineVariant.isValid() ? s.outlineVariant : s.outline);
    inner->setRadius(16);
    auto *c = new QHBoxLayout(inner);
    c->setContentsMargins(10, 6, 16, 6);
    c->setSpacing(4);
    // The arrow and the empty label below are placeholders until sync sets them for the current
    // mode.
    m_chipArrow = new IconLabel(QStringLiteral("keyboard_arrow_down"), 20, s.primary);
    c->addWidget(m_chipArrow, 0, Qt::AlignVCenter);
    m_chipLabel = Material::plainLabel(QString(), Material::font(13, 600), s.primary);
    m_chipLabel->setObjectName(QStringLiteral("modeChipLabel"));
    c->addWidget(m_chipLabel, 0, Qt::AlignVCenter);
    m_chip = Hyperlink::widget(16, inner, [this] { m_search->toggleAdvancedSearch(); });
    m_chip->setObjectName(QStringLiteral("modeChip"));
    h->addWidget(m_chip, 0, Qt::AlignVCenter);

    h->addWidget(divider(), 1, Qt::AlignVCenter);
    return row;
}

// Copies the search's state into the widgets; it may run any number of times, as it changes
// nothing in the search.
void VoterSearchPanel::sync()
{
    const bool advanced = m_search->showAdvancedSearch();
    // The hidden box stays in the layout but takes no room, so the chip moves up against the
    // visible one.
    m_simple->setVisible(!advanced);
    m_advanced->setVisible(advanced);
    if (m_fuzzy->isChecked() != m_search->useFuzzySearch()) {
        // setChecked emits toggled, which would call setUseFuzzySearch from inside the search's
        // own change notice; blocking the signal stops that loop.
        const QSignalBlocker block(m_fuzzy);
        m_fuzzy->setChecked(m_search->useFuzzySearch());
    }
    // The chip names the mode a tap leads to, not the current one: in advanced mode it reads
    // simpleSearch with an upward arrow.
    m_chipLabel->setText(advanced ? VoterListTexts::simpleSearch : VoterListTexts::advancedSearch);
    m_chipArrow->setName(advanced ? QStringLiteral("keyboard_arrow_up") : QStringLiteral("keyboard_arrow_down"));
}
