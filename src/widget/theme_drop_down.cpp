/*
 * Shows a captioned field whose press opens a pop-up list of JSON records, with an optional search
 * box. The field gives the list its own copy of the records and the selection; a picked row comes
 * back through the `chosen` signal, closes the list and reaches the caller's callback. A choice
 * does not change what the field shows: the caller has to pass it back with `setSelected` or build
 * a new field. The callback may delete the field, so it has to run last.
 */
#include "widget/theme_drop_down.h"

#include "constant/constant.h"
#include "service/drop_down_records.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

namespace {

constexpr int kPad = ThemeInputDecoration::contentPadding;
constexpr int kRowHeight = 44;
// Transparent rim around the card inside the pop-up window, where the shadow is painted. The
// width, height and position of the window all have to allow for it, or the card no longer lines
// up with the field.
constexpr int kShadowMargin = 10;
constexpr int kChosenRole = Qt::UserRole + 1;
// The row's place in `m_shown`, which `pickItem` uses to get from a clicked row back to its
// record.
constexpr int kIndexRole = Qt::UserRole + 2;

QString selectText(const QString &label)
{
    return QStringLiteral("সিলেক্ট") + QStringLiteral(" ") + label;
}

// Rows: display text in size 14, the chosen row on the highest container tone.
class RowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Paints the whole row without the base class, so hover, selection and text look come from
    // here and not from the application's style.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ColorScheme &scheme = InputStyle::activeScheme();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect;
        // The chosen tone goes before the hover tint, so the chosen row keeps its look under the
        // mouse. A scheme without a valid highest tone falls back to the plain surface.
        if (index.data(kChosenRole).toBool())
            p->fillRect(r, scheme.surfaceContainerHighest.isValid() ? scheme.surfaceContainerHighest : scheme.surface);
        else if (option.state & (QStyle::State_MouseOver | QStyle::State_Selected))
            p->fillRect(r, InputStyle::withAlpha(scheme.onSurface, 0.05));
        p->setFont(InputStyle::textFont(14));
        p->setPen(scheme.onSurface);
        const QRect text = r.adjusted(kPad, 0, -kPad, 0);
        p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                    QFontMetrics(p->font()).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                       text.width()));
        p->restore();
    }
    // `fitHeight` multiplies the number of rows by the same constant, so 5 rows take 220 pixels. A
    // row height that varied would break that sum.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight};
    }
};

// Stops a standard exception from the caller's callback here and logs it, so it does not travel on
// through Qt's event handling. An empty callback is allowed and does nothing.
void runGuarded(const DropDownChanged &callback, const std::optional<nlohmann::json> &record)
{
    if (!callback)
        return;
    try {
        callback(record);
    } catch (const std::exception &e) {
        qWarning("drop-down choice failed: %s", e.what());
    }
}

} // namespace

// ------------------------------------------------------------------ field

ThemeDropDownField::ThemeDropDownField(const QString &displayKey, const QString &label, DropDownChanged onChanged,
                                       std::vector<nlohmann::json> items, std::optional<nlohmann::json> selected,
                                       ThemeDropDownOptions options, QWidget *parent)
    : QWidget(parent)
    , m_displayKey(displayKey)
    , m_label(label)
    , m_onChanged(std::move(onChanged))
    , m_items(DropDownRecords::listable(items))
    , m_selected(std::move(selected))
    , m_options(options)
{
    const ColorScheme &scheme = InputStyle::activeScheme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(m_options.padding.value_or(QMargins(kPad, 0, kPad, kPad)));
    column->setSpacing(0);

    auto *caption = new QLabel(label, this);
    caption->setObjectName(QStringLiteral("caption"));
    caption->setTextFormat(Qt::PlainText);
    caption->setFont(InputStyle::textFont(12, QFont::DemiBold));
    QPalette pal = caption->palette();
    pal.setColor(QPalette::WindowText, scheme.onSurface);
    caption->setPalette(pal);
    column->addWidget(caption);
    column->addSpacing(4);

    m_box = new FieldBox(this);
    m_box->setObjectName(QStringLiteral("fieldBox"));
    m_box->setFocusPolicy(Qt::StrongFocus);
    m_box->setCursor(Qt::PointingHandCursor);
    m_box->setFill(ThemeInputDecoration::dropDownFill(scheme));
    // The box has no signals for presses, keys or focus that this code relies on; `eventFilter`
    // picks them up from here.
    m_box->installEventFilter(this);
    column->addWidget(m_box);

    auto *row = new QHBoxLayout(m_box);
    row->setContentsMargins(kPad, 8, 4, 8);
    row->setSpacing(0);
    m_text = new QLabel(m_box);
    m_text->setObjectName(QStringLiteral("shownText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setMinimumHeight(34);
    // The width hint of the text is ignored, so a long record text cannot widen the field; the
    // label just takes the space the buttons leave.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_text, 1);

    m_clear = InputStyle::iconButton(InputStyle::Icon::clear, 18, scheme.primary, 8, m_box);
    m_clear->setObjectName(QStringLiteral("clearButton"));
    m_clear->setToolTip(QStringLiteral("মুছুন"));
    // Clearing is reported as a choice of none and takes the same way as a picked record.
    connect(m_clear, &QToolButton::clicked, this, [this] { choose(std::nullopt); });
    row->addWidget(m_clear, 0, Qt::AlignVCenter);

    m_arrow = InputStyle::iconButton(InputStyle::Icon::keyboardArrowDown, 18, scheme.primary, 8, m_box);
    m_arrow->setObjectName(QStringLiteral("arrowButton"));
    connect(m_arrow, &QToolButton::clicked, this, &ThemeDropDownField::openList);
    row->addWidget(m_arrow, 0, Qt::AlignVCenter);

    // Sets text, colours, clear button and outline, so it has to come after the label, the box and
    // the button exist.
    refresh();
}

ThemeDropDownField::~ThemeDropDownField()
{
    // The list is a child window: take it down before the field's parts go.
    if (m_popup) {
        // Without this the list's `destroyed` signal would run `refresh()` on a field that is
        // already being destroyed.
        disconnect(m_popup, nullptr, this, nullptr);
        delete m_popup;
    }
}

// A list that is already open keeps the records it was given; the new ones appear at the next
// opening. The shown text comes from `m_selected` alone, so no refresh is needed.
void ThemeDropDownField::setItems(std::vector<nlohmann::json> items)
{
    m_items = DropDownRecords::listable(items);
}

// Does not run the change callback, so a caller can use it inside that callback without starting a
// loop.
void ThemeDropDownField::setSelected(std::optional<nlohmann::json> selected)
{
    m_selected = std::move(selected);
    refresh();
}

QString ThemeDropDownField::shownText() const
{
    // A JSON null counts as no choice, just like an empty optional, and gives the prompt text made
    // from the label.
    if (m_selected && !m_selected->is_null())
        return DropDownRecords::displayText(*m_selected, m_displayKey);
    return selectText(m_label);
}

bool ThemeDropDownField::isClearButtonShown() const
{
    return m_options.showClearButton && DropDownRecords::hasChoice(m_selected);
}

void ThemeDropDownField::refresh()
{
    const ColorScheme &scheme = InputStyle::activeScheme();
    const bool chosen = m_selected && !m_selected->is_null();
    // The label never floats: it stands in the field while nothing is chosen.
    m_text->setText(shownText());
    m_text->setFont(chosen ? InputStyle::textFont(16) : InputStyle::textFont(14));
    QPalette pal = m_text->palette();
    pal.setColor(QPalette::WindowText,
                 chosen ? scheme.onSurface
                        : (scheme.onSurfaceVariant.isValid() ? scheme.onSurfaceVariant : scheme.onSurface));
    m_text->setPalette(pal);
    m_clear->setVisible(isClearButtonShown());
    // The open list can take the keyboard focus away from the box, so a visible list counts as
    // focus too and the outline stays highlighted.
    const bool focused = m_box->hasFocus() || (m_popup && m_popup->isVisible());
    m_box->setOutline(ThemeInputDecoration::outline(scheme, ThemeInputDecoration::outlineState(!isEnabled(), focused)));
}

// Leaves `m_selected` as it is: the caller decides whether the choice holds.
void ThemeDropDownField::choose(const std::optional<nlohmann::json> &record)
{
    // The caller may rebuild (and delete) this field from its callback: nothing after it.
    runGuarded(m_onChanged, record);
}

void ThemeDropDownField::openList()
{
    if (!isEnabled())
        return;
    // A list left from an earlier opening is cut off first, so neither its choice nor its end can
    // reach the field once the new list has taken its place.
    if (m_popup) {
        disconnect(m_popup, nullptr, this, nullptr);
        m_popup->deleteLater();
    }
    m_popup = new DropDownPopup(m_displayKey, m_label, m_items, m_selected, m_options.useSearch, this);
    // The list closes before the callback runs, because the callback may delete this field and
    // `m_popup` could not be touched after that.
    connect(m_popup, &DropDownPopup::chosen, this, [this](const nlohmann::json &record) {
        if (m_popup)
            m_popup->close();
        choose(record);
    });
    // Every way of closing, by a choice or by a press outside, thereby ends in the `destroyed`
    // handler below.
    m_popup->setAttribute(Qt::WA_DeleteOnClose);
    // Compares with the list it was made for, so that only the current one resets the pointer. The
    // refresh then takes the focus outline away if the box itself has no focus.
    connect(m_popup, &QObject::destroyed, this, [this, p = m_popup] {
        if (m_popup == p)
            m_popup = nullptr;
        refresh();
    });

    // Below the field, as wide as it, kept on the screen.
    const QPoint below = m_box->mapToGlobal(QPoint(0, m_box->height()));
    // The rim is added on both sides so that the card matches the box: a box 300 wide gives a
    // window of 320 with a card of 300.
    m_popup->setFixedWidth(m_box->width() + 2 * kShadowMargin);
    m_popup->adjustSize();
    // Moves the window back by the rim and down by 4, which puts the visible card 4 pixels below
    // the box and in line with its left edge.
    QPoint at(below.x() - kShadowMargin, below.y() - kShadowMargin + 4);
    if (QScreen *screen = m_box->screen()) {
        const QRect avail = screen->availableGeometry();
        // Goes above the box only when the list does not fit below and does fit above; otherwise
        // it stays below. With a screen from 0 to 1000, a box 50 high ending at 700 and a window
        // 400 high, 694 + 400 passes 1000 and 700 - 50 - 400 = 250 is free, so the window goes to
        // 256. Its card then ends at 646, 4 pixels above the box.
        if (at.y() + m_popup->height() > avail.bottom() && below.y() - m_box->height() - m_popup->height() > avail.top())
            at.setY(below.y() - m_box->height() - m_popup->height() + kShadowMargin - 4);
    }
    m_popup->move(at);
    m_popup->show();
    // Has to follow `show()`, since the outline depends on the list being visible.
    refresh();
    Q_EMIT listOpened();
}

bool ThemeDropDownField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_box) {
        switch (event->type()) {
        case QEvent::MouseButtonRelease: {
            auto *me = static_cast<QMouseEvent *>(event);
            // Opens on release and only inside the box, so a press can be called off by dragging
            // away. The clear and arrow buttons are widgets of their own and handle their presses
            // themselves.
            if (me->button() == Qt::LeftButton && m_box->rect().contains(me->position().toPoint()))
                openList();
            return true;
        }
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Keyboard counterpart of a press on the box; other keys go on to the box as usual.
            if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) {
                openList();
                return true;
            }
            break;
        }
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::EnabledChange:
            // Only the look is updated; the event still goes on to the box, which needs it for its
            // own state.
            refresh();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ------------------------------------------------------------------ list

DropDownPopup::DropDownPopup(const QString &displayKey, const QString &label, std::vector<nlohmann::json> items,
                             std::optional<nlohmann::json> selected, bool useSearch, QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
    , m_displayKey(displayKey)
    , m_items(std::move(items))
    , m_selected(std::move(selected))
{
    setObjectName(QStringLiteral("dropDownList"));
    // Lets the screen behind show through the rim, so that only the card and its soft shadow are
    // seen.
    setAttribute(Qt::WA_TranslucentBackground);
    const ColorScheme &scheme = InputStyle::activeScheme();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(kShadowMargin, kShadowMargin, kShadowMargin, kShadowMargin);
    m_card = new QFrame(this);
    m_card->setObjectName(QStringLiteral("menuCard"));
    // The rule is tied to the object name, so the labels and the search box inside the card do not
    // take on its background and rounded corners.
    m_card->setStyleSheet(QStringLiteral("#menuCard { background: %1; border-radius: %2px; }")
                              .arg(ThemeInputDecoration::dropDownFill(scheme).name())
                              .arg(int(ThemeInputDecoration::radius)));
    auto *shadow = new QGraphicsDropShadowEffect(m_card);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 3);
    shadow->setColor(InputStyle::withAlpha(Qt::black, 0.22));
    m_card->setGraphicsEffect(shadow);
    outer->addWidget(m_card);

    auto *column = new QVBoxLayout(m_card);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);

    auto *title = new QLabel(selectText(label), m_card);
    title->setObjectName(QStringLiteral("title"));
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(InputStyle::textFont(14, QFont::DemiBold));
    title->setContentsMargins(kPad, kPad, kPad, 4);
    QPalette pal = title->palette();
    pal.setColor(QPalette::WindowText, scheme.onSurface);
    title->setPalette(pal);
    column->addWidget(title);

    if (useSearch) {
        auto *searchRow = new QHBoxLayout;
        searchRow->setContentsMargins(kPad, 8, kPad, 8);
        m_searchBox = new FieldBox(m_card);
        m_searchBox->setObjectName(QStringLiteral("searchBox"));
        m_searchBox->setFill(ThemeInputDecoration::dropDownFill(scheme));
        auto *inner = new QHBoxLayout(m_searchBox);
        inner->setContentsMargins(12, 4, 4, 4);
        inner->setSpacing(0);
        m_search = new QLineEdit(m_searchBox);
        m_search->setObjectName(QStringLiteral("searchEdit"));
        m_search->setFrame(false);
        m_search->setPlaceholderText(QStringLiteral("এখানে সার্চ করুন..."));
        m_search->setFont(InputStyle::textFont(14));
        QPalette sp = m_search->palette();
        sp.setColor(QPalette::Base, Qt::transparent);
        sp.setColor(QPalette::Text, scheme.onSurface);
        sp.setColor(QPalette::PlaceholderText, InputStyle::withAlpha(scheme.onSurface, 0.5));
        m_search->setPalette(sp);
        // Keeps the typing focus in the search box while Up, Down and Enter work on the rows, see
        // `eventFilter`.
        m_search->installEventFilter(this);
        inner->addWidget(m_search, 1);
        // Pressing it does nothing: the search runs as the user types.
        auto *icon = InputStyle::iconButton(InputStyle::Icon::search, 16, scheme.primary, 8, m_searchBox);
        icon->setObjectName(QStringLiteral("searchIcon"));
        inner->addWidget(icon, 0, Qt::AlignVCenter);
        searchRow->addWidget(m_searchBox);
        column->addLayout(searchRow);

        auto updateOutline = [this] {
            m_searchBox->setOutline(ThemeInputDecoration::outline(
                InputStyle::activeScheme(), ThemeInputDecoration::outlineState(false, m_search->hasFocus())));
        };
        updateOutline();
        m_debounce = new Debounce(Constant::duration, [this] { runFilter(); }, this);
        // Each change of the text restarts the wait, so a quickly typed word leads to one filter
        // run and not one for each letter.
        connect(m_search, &QLineEdit::textChanged, this, [this] { m_debounce->restart(); });
        // The signal belongs to the whole application and outlives this list; the connection is
        // kept so that the destructor can cut it before the search box goes.
        m_focusWatch = connect(qApp, &QApplication::focusChanged, this, updateOutline);
    } else {
        column->addSpacing(8);
    }

    m_rows = new QListWidget(m_card);
    m_rows->setObjectName(QStringLiteral("rows"));
    m_rows->setFrameShape(QFrame::NoFrame);
    m_rows->setItemDelegate(new RowDelegate(m_rows));
    m_rows->setMouseTracking(true);
    m_rows->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A click on a row must not pull the focus out of the search box.
    m_rows->setFocusPolicy(Qt::NoFocus);
    m_rows->setStyleSheet(QStringLiteral("QListWidget { background: transparent; border: none; }"));
    connect(m_rows, &QListWidget::itemClicked, this, &DropDownPopup::pickItem);
    column->addWidget(m_rows, 1);

    m_empty = new QLabel(QStringLiteral("কোন ডেটা পাওয়া যায়নি"), m_card);
    m_empty->setObjectName(QStringLiteral("empty"));
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFont(InputStyle::textFont(12));
    m_empty->setContentsMargins(0, 16, 0, 16);
    column->addWidget(m_empty);

    // Starts with the full list. Needs the rows and the empty label, so it stays at the end.
    fill(m_items);
}

DropDownPopup::~DropDownPopup()
{
    // The base destructor deletes the search box; while it has focus, that moves the focus
    // and would call back into this object, already destroyed by then.
    disconnect(m_focusWatch);
    if (m_search)
        m_search->removeEventFilter(this);
}

// Replaces the shown rows. `m_shown` and the list widget are filled together in the same order,
// and the index stored in each row is valid only as long as they stay in step.
void DropDownPopup::fill(const std::vector<nlohmann::json> &records)
{
    m_shown = records;
    m_rows->clear();
    int chosenRow = -1;
    for (size_t i = 0; i < m_shown.size(); ++i) {
        auto *item = new QListWidgetItem(DropDownRecords::displayText(m_shown[i], m_displayKey), m_rows);
        const bool chosen = DropDownRecords::sameRecord(m_shown[i], m_selected, m_displayKey);
        item->setData(kChosenRole, chosen);
        item->setData(kIndexRole, int(i));
        // Several records can match the selection; all of them are marked, but the list scrolls to
        // the first.
        if (chosen && chosenRow < 0)
            chosenRow = int(i);
    }
    m_rows->setVisible(!m_shown.empty());
    m_empty->setVisible(m_shown.empty());
    if (chosenRow >= 0)
        m_rows->scrollToItem(m_rows->item(chosenRow), QAbstractItemView::PositionAtCenter);
    fitHeight();
}

void DropDownPopup::fitHeight()
{
    // As tall as the rows need, at most 600 for the menu itself.
    const int rowsHeight = int(m_shown.size()) * kRowHeight;
    m_rows->setFixedHeight(std::max(0, rowsHeight));
    // Makes the layout take in the new fixed height of the rows at once; otherwise the size hint
    // read next could still be the old one.
    m_card->layout()->activate();
    int total = m_card->sizeHint().height();
    if (total > maxHeight) {
        // Only the rows shrink, so title and search box stay whole, and at least one row's height
        // remains. With 20 rows (880 pixels) and 100 for the rest the total is 980, which is 380
        // too much; the rows get 500 and scroll.
        m_rows->setFixedHeight(std::max(kRowHeight, rowsHeight - (total - maxHeight)));
        m_card->layout()->activate();
        total = maxHeight;
    }
    setFixedHeight(total + 2 * kShadowMargin);
}

void DropDownPopup::runFilter()
{
    const QString query = m_search ? m_search->text() : QString();
    // Filters the full `m_items` and not the rows now shown, so deleting letters brings records
    // back.
    fill(DropDownRecords::filter(m_items, m_displayKey, query));
    Q_EMIT filtered(query);
}

QStringList DropDownPopup::shownTexts() const
{
    QStringList out;
    for (int i = 0; i < m_rows->count(); ++i)
        out << m_rows->item(i)->text();
    return out;
}

// Takes the first row whose text matches exactly and sends it the same way as a click. Returns
// false when no shown row has that text, which includes rows the search has filtered out.
bool DropDownPopup::pick(const QString &text)
{
    for (int i = 0; i < m_rows->count(); ++i) {
        if (m_rows->item(i)->text() == text) {
            pickItem(m_rows->item(i));
            return true;
        }
    }
    return false;
}

void DropDownPopup::pickItem(QListWidgetItem *item)
{
    if (!item)
        return;
    const int index = item->data(kIndexRole).toInt();
    if (index < 0 || index >= int(m_shown.size()))
        return;
    // A copy, because the receiver closes the list and may delete its owner, while a reference
    // would point into this object's `m_shown`.
    const nlohmann::json record = m_shown[size_t(index)];
    Q_EMIT chosen(record);
}

void DropDownPopup::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Done on showing so that the user can type at once; without a search box there is nothing to
    // focus.
    if (m_search)
        m_search->setFocus(Qt::PopupFocusReason);
}

bool DropDownPopup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const int count = m_rows->count();
        if ((key == Qt::Key_Down || key == Qt::Key_Up) && count > 0) {
            const int step = key == Qt::Key_Down ? 1 : -1;
            // With no current row the index is -1, so both Down (0) and Up (-2, clamped to 0) land
            // on the first row. At the ends the row stays put: with 5 rows, Down on row 4 gives 4
            // again.
            const int row = std::clamp(m_rows->currentRow() + step, 0, count - 1);
            m_rows->setCurrentRow(row);
            return true;
        }
        // Without a current row, Enter is left to the search box and picks nothing.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_rows->currentItem()) {
            pickItem(m_rows->currentItem());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ------------------------------------------------------------------ entry

ThemeDropDownField *ThemeDropDown::map(QWidget *context, const QString &displayKey, const QString &label,
                                       DropDownChanged onChanged, const std::vector<nlohmann::json> &items,
                                       const std::optional<nlohmann::json> &selected, ThemeDropDownOptions options)
{
    // `context` becomes the Qt parent, so the field is deleted with it unless the caller moves or
    // deletes it earlier.
    return new ThemeDropDownField(displayKey, label, std::move(onChanged), items, selected, options, context);
}
