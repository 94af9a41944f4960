/*
 * Builds a padded text input around one of two editors, a one-line or a growing multi-line one,
 * picked once in the constructor. Typing goes through onUserEdit, which hands the text to the
 * controller if there is one and then to the caller's onChanged. Text set on the controller
 * arrives in onControllerText and is copied into the editor without calling onChanged. m_syncing
 * marks writes made by the code, so the multi-line editor's change signal is not taken for typing.
 * refreshLook paints from m_hasText and m_focused, so it has to run after either changes.
 */
#include "widget/theme_text_field.h"

#include "constant/constant.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QScrollBar>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// The editors' own style: "•" for hidden text, and no cursor while the caller takes taps.
class FieldEditStyle : public QProxyStyle
{
public:
    explicit FieldEditStyle(bool hideCursor) : m_hideCursor(hideCursor) {}

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        // QLineEdit asks the style for its cursor width, so zero here makes the cursor vanish
        // while the field can still hold focus.
        if (metric == PM_TextCursorWidth && m_hideCursor)
            return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return 0x2022;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    bool m_hideCursor;
};

// The switch has no default, so the compiler can warn when a keyboard type is added without a
// hint. The multi-line and plain text types need no hint and leave through the last return.
Qt::InputMethodHints hintsFor(KeyboardType type)
{
    switch (type) {
    case KeyboardType::number:
        return Qt::ImhFormattedNumbersOnly;
    case KeyboardType::phone:
        return Qt::ImhDialableCharactersOnly;
    case KeyboardType::emailAddress:
        return Qt::ImhEmailCharactersOnly;
    case KeyboardType::url:
        return Qt::ImhUrlCharactersOnly;
    case KeyboardType::multiline:
    case KeyboardType::text:
        break;
    }
    return Qt::ImhNone;
}

constexpr int kPad = ThemeInputDecoration::contentPadding;

// A text edit whose content padding sits outside the scrolling area.
class FieldTextEdit : public QTextEdit
{
public:
    using QTextEdit::QTextEdit;
    using QTextEdit::setViewportMargins;
};

} // namespace

// m_controller is read from m_args because args has already been moved from; this needs m_args to
// be declared before m_controller in the class.
ThemeTextField::ThemeTextField(ThemeTextFieldArgs args, QWidget *parent)
    : QWidget(parent)
    , m_args(std::move(args))
    , m_controller(m_args.controller)
{
    const ColorScheme &scheme = InputStyle::activeScheme();
    const QMargins padding = m_args.padding.value_or(QMargins(kPad, 0, kPad, kPad));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(padding);
    column->setSpacing(0);

    if (!m_args.hideLabel) {
        m_caption = new QLabel(m_args.label, this);
        m_caption->setObjectName(QStringLiteral("caption"));
        m_caption->setTextFormat(Qt::PlainText);
        m_caption->setFont(InputStyle::textFont(12, QFont::DemiBold));
        QPalette pal = m_caption->palette();
        pal.setColor(QPalette::WindowText, scheme.onSurface);
        m_caption->setPalette(pal);
        column->addWidget(m_caption);
        column->addSpacing(4);
    }

    m_box = new FieldBox(this);
    m_box->setObjectName(QStringLiteral("fieldBox"));
    column->addWidget(m_box);
    auto *row = new QHBoxLayout(m_box);
    row->setContentsMargins(kPad, 0, kPad / 2, 0);
    row->setSpacing(0);

    // Hidden text forces the one-line editor, whatever maxLines says, since QTextEdit has no
    // password echo mode. With maxLines unset the value is 0, which selects the multi-line editor.
    const bool oneLine = m_args.obscureText || m_args.maxLines.value_or(0) == 1;
    auto *style = new FieldEditStyle(m_args.onTap != nullptr);
    // QWidget::setStyle does not take ownership, so the field becomes the parent that deletes the
    // style.
    style->setParent(this);
    // With the caption hidden, the label moves into the placeholder so that the field still says
    // what it is for.
    const QString hint = m_args.hideLabel ? m_args.label : QStringLiteral("এখানে লিখুন...");
    QWidget *editor = nullptr;
    if (oneLine) {
        m_line = new QLineEdit(m_box);
        m_line->setFrame(false);
        m_line->setTextMargins(0, kPad, 0, kPad);
        m_line->setPlaceholderText(hint);
        if (m_args.obscureText)
            m_line->setEchoMode(QLineEdit::Password);
        if (m_args.maxLength)
            m_line->setMaxLength(std::max(0, *m_args.maxLength));
        // textEdited fires for the user's changes but not for setText, so writes from
        // setEditorText do not come back as typing.
        connect(m_line, &QLineEdit::textEdited, this, &ThemeTextField::onUserEdit);
        editor = m_line;
    } else {
        auto *multi = new FieldTextEdit(m_box);
        multi->setViewportMargins(0, kPad, 0, kPad);
        m_multi = multi;
        m_multi->setAcceptRichText(false);
        m_multi->setFrameShape(QFrame::NoFrame);
        // The document's own margin would be counted in its height. fitHeight adds kPad above and
        // below itself, matching the viewport margins set above.
        m_multi->document()->setDocumentMargin(0);
        m_multi->setPlaceholderText(hint);
        m_multi->setTabChangesFocus(true);
        m_multi->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_multi->viewport()->setAutoFillBackground(false);
        // QTextEdit keeps its own cursor width, so it is set here as well as through the style.
        m_multi->setCursorWidth(m_args.onTap ? 0 : 1);
        // Mouse events of a scroll area go to its viewport, so taps are seen only with a filter
        // there too.
        m_multi->viewport()->installEventFilter(this);
        connect(m_multi, &QTextEdit::textChanged, this, [this] {
            if (m_syncing)
                return;
            QString text = m_multi->toPlainText();
            // QTextEdit has no length limit, so the text is cut after the change. With maxLength
            // 5, pasting "abcdefg" leaves "abcde"; setEditorText mutes the nested signal, so
            // onUserEdit runs once, with the cut text. The length counts UTF-16 units, not visible
            // letters.
            if (m_args.maxLength && text.size() > *m_args.maxLength) {
                text.truncate(std::max(0, *m_args.maxLength));
                setEditorText(text);
                // setPlainText puts the cursor back at the start, which would make the next key
                // land before the text.
                m_multi->moveCursor(QTextCursor::End);
            }
            onUserEdit(text);
        });
        // The document size changes with edits and with wrapping, and either can need another
        // height.
        connect(m_multi->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this] { fitHeight(); });
        editor = m_multi;
    }
    editor->setObjectName(QStringLiteral("editor"));
    editor->setStyle(style);
    editor->setFont(InputStyle::textFont(16));
    editor->setAutoFillBackground(false);
    editor->installEventFilter(this);
    // Read-only rather than disabled: typing is blocked, but the editor still gets focus and taps
    // for onTap.
    if (m_args.isCalendar) {
        if (m_line)
            m_line->setReadOnly(true);
        else
            m_multi->setReadOnly(true);
    }
    editor->setEnabled(!m_args.disabled);
    const KeyboardType keyboard =
        m_args.keyboardType.value_or(oneLine ? KeyboardType::text : KeyboardType::multiline);
    editor->setInputMethodHints(hintsFor(keyboard) | (m_args.obscureText ? Qt::ImhHiddenText : Qt::ImhNone));
    {
        QPalette pal = editor->palette();
        pal.setColor(QPalette::Base, Qt::transparent);
        pal.setColor(QPalette::Text, scheme.onSurface);
        pal.setColor(QPalette::Disabled, QPalette::Text, InputStyle::withAlpha(scheme.onSurface, 0.6));
        pal.setColor(QPalette::PlaceholderText, InputStyle::withAlpha(scheme.onSurface, 0.5));
        pal.setColor(QPalette::Highlight, InputStyle::withAlpha(scheme.primary, 0.3));
        pal.setColor(QPalette::HighlightedText, scheme.onSurface);
        editor->setPalette(pal);
    }
    row->addWidget(editor, 1);

    // The end row: clear button, calendar slot, extra element.
    m_clear = InputStyle::iconButton(InputStyle::Icon::clear, 22, scheme.onSurfaceVariant, 4, m_box);
    m_clear->setObjectName(QStringLiteral("clearButton"));
    m_clear->setToolTip(QStringLiteral("মুছুন"));
    connect(m_clear, &QToolButton::clicked, this, [this] {
        if (m_controller)
            m_controller->clear();
        else
            setEditorText({});
        // Neither route above reaches onUserEdit, so the caller is told of the empty text here.
        callOnChanged(QString());
    });
    row->addWidget(m_clear, 0, Qt::AlignVCenter);
    if (m_args.isCalendar) {
        m_calendar = new QLabel(QString(QChar(InputStyle::Icon::calendarMonth)), m_box);
        m_calendar->setObjectName(QStringLiteral("calendarIcon"));
        m_calendar->setFont(InputStyle::iconFont(22));
        m_calendar->setContentsMargins(4, 4, 4 + 12, 4);
        QPalette pal = m_calendar->palette();
        pal.setColor(QPalette::WindowText, InputStyle::withAlpha(Qt::black, 0.38));
        m_calendar->setPalette(pal);
        row->addWidget(m_calendar, 0, Qt::AlignVCenter);
    }
    if (m_args.suffix) {
        // m_box becomes the parent and so deletes the extra element along with the field.
        m_args.suffix->setParent(m_box);
        auto *holder = new QHBoxLayout;
        holder->setContentsMargins(0, 0, 8, 0);
        holder->addWidget(m_args.suffix);
        row->addLayout(holder);
        row->setAlignment(holder, Qt::AlignVCenter);
    }

    m_hintFade = new QVariantAnimation(this);
    m_hintFade->setDuration(int(Constant::durationHalf.count()));
    connect(m_hintFade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        QWidget *e = this->editor();
        QPalette pal = e->palette();
        pal.setColor(QPalette::PlaceholderText, InputStyle::withAlpha(InputStyle::activeScheme().onSurface, v.toDouble()));
        e->setPalette(pal);
    });

    if (m_controller) {
        connect(m_controller, &TextController::textChanged, this, &ThemeTextField::onControllerText);
        // The first text is set directly, not through onControllerText, so no hint fade runs while
        // the field is being built.
        setEditorText(m_controller->text());
        m_hasText = !m_controller->text().isEmpty();
    }
    refreshLook();
    fitHeight();
}

ThemeTextField::~ThemeTextField() = default;

QWidget *ThemeTextField::editor() const
{
    return m_line ? static_cast<QWidget *>(m_line) : static_cast<QWidget *>(m_multi);
}

// 0 means no limit.
int ThemeTextField::lineLimit() const
{
    if (m_line)
        return 1;
    return m_args.maxLines.value_or(0);
}

QString ThemeTextField::editorText() const
{
    return m_line ? m_line->text() : m_multi->toPlainText();
}

void ThemeTextField::setEditorText(const QString &text)
{
    // While the user types with a controller, the same text comes back here. Returning early keeps
    // the cursor and undo history, which setPlainText would reset.
    if (editorText() == text)
        return;
    m_syncing = true;
    if (m_line)
        m_line->setText(text);
    else
        m_multi->setPlainText(text);
    m_syncing = false;
}

void ThemeTextField::onControllerText(const QString &text)
{
    setEditorText(text);
    const bool had = m_hasText;
    m_hasText = !text.isEmpty();
    // The hint fades in only when text has just become empty; setting empty text on an empty field
    // does nothing visible.
    if (had && !m_hasText)
        fadeHint(true);
    refreshLook();
}

void ThemeTextField::onUserEdit(const QString &text)
{
    // The controller's textChanged leads to onControllerText, which updates m_hasText and the
    // look, so only the branch without a controller does that itself.
    if (m_controller)
        m_controller->setText(text);
    else {
        const bool had = m_hasText;
        m_hasText = !text.isEmpty();
        if (had && !m_hasText)
            fadeHint(true);
        refreshLook();
    }
    callOnChanged(text);
}

void ThemeTextField::callOnChanged(const QString &text)
{
    if (!m_args.onChanged)
        return;
    // The callback runs inside Qt signal delivery, which exceptions must not cross, so standard
    // exceptions end here as a warning.
    try {
        m_args.onChanged(text);
    } catch (const std::exception &e) {
        qWarning("text field callback failed: %s", e.what());
    }
}

void ThemeTextField::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Autofocus applies to the first showing only, so hiding and showing the field again does not
    // pull focus from elsewhere.
    if (!m_shownOnce) {
        m_shownOnce = true;
        if (m_args.autofocus)
            editor()->setFocus(Qt::OtherFocusReason);
    }
}

void ThemeTextField::fadeHint(bool show)
{
    // Stopping first lets a fade that is still running start over from its first value. The 0.5
    // end equals the placeholder's resting opacity set in the constructor.
    m_hintFade->stop();
    m_hintFade->setStartValue(show ? 0.0 : 0.5);
    m_hintFade->setEndValue(show ? 0.5 : 0.0);
    m_hintFade->start();
}

void ThemeTextField::setFocused(bool focused)
{
    if (focused == m_focused)
        return;
    m_focused = focused;
    refreshLook();
}

void ThemeTextField::refreshLook()
{
    const ColorScheme &scheme = InputStyle::activeScheme();
    m_box->setFill(ThemeInputDecoration::textFieldFill(scheme, m_args.disabled, m_focused));
    m_box->setOutline(
        ThemeInputDecoration::outline(scheme, ThemeInputDecoration::outlineState(m_args.disabled, m_focused)));
    m_clear->setVisible(m_hasText && !m_args.disabled);
}

// Fits the multi-line editor to its text, at least one line and at most maxLines high. With a line
// spacing of 20, maxLines 3 and text 100 high, it shows 60 plus twice kPad and allows a scroll
// bar; text 40 high gives 40 plus the padding and no bar.
void ThemeTextField::fitHeight()
{
    if (!m_multi)
        return;
    const QFontMetricsF fm(m_multi->font());
    const double line = fm.lineSpacing();
    const double content = std::max(line, m_multi->document()->size().height());
    double shown = content;
    if (m_args.maxLines && *m_args.maxLines > 0)
        shown = std::min(content, line * *m_args.maxLines);
    const int h = int(std::ceil(shown)) + 2 * kPad;
    m_multi->setFixedHeight(h);
    m_multi->setVerticalScrollBarPolicy(shown < content ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

bool ThemeTextField::eventFilter(QObject *watched, QEvent *event)
{
    QWidget *e = editor();
    if (watched == e) {
        switch (event->type()) {
        case QEvent::FocusIn:
            setFocused(true);
            break;
        case QEvent::FocusOut:
            setFocused(false);
            break;
        case QEvent::KeyPress:
            // Returning true swallows Enter, with or without Shift, so no line break is typed when
            // the field's action is something other than newline. With no action set, Enter works
            // as usual.
            if (m_multi && m_args.textInputAction && *m_args.textInputAction != TextInputAction::newline) {
                const int key = static_cast<QKeyEvent *>(event)->key();
                if (key == Qt::Key_Return || key == Qt::Key_Enter)
                    return true;
            }
            break;
        // A new width wraps the text differently. The resize caused by fitHeight's own
        // setFixedHeight also comes here, and setting the same height again changes nothing.
        case QEvent::Resize:
            fitHeight();
            break;
        default:
            break;
        }
    }
    const bool onEditor = watched == e || (m_multi && watched == m_multi->viewport());
    if (onEditor && event->type() == QEvent::MouseButtonRelease && m_args.onTap && e->isEnabled()) {
        auto *me = static_cast<QMouseEvent *>(event);
        // The widget pressed on also receives the release, even outside its bounds, so the
        // position check drops presses that were dragged away. The event is not consumed, so the
        // editor still handles the click.
        if (me->button() == Qt::LeftButton && static_cast<QWidget *>(watched)->rect().contains(me->position().toPoint()))
            try {
                m_args.onTap();
            } catch (const std::exception &e) {
                qWarning("text field tap failed: %s", e.what());
            }
    }
    return QWidget::eventFilter(watched, event);
}
