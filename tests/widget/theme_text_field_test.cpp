/*
 * Checks a labelled text field against the controller that holds its text. Form builds the field
 * in a shown window and lends it a controller when the arguments have none; tests then type, click
 * or change the controller and compare the editor, buttons, colours and callbacks. Text flows both
 * ways: typing reaches the controller, and a change to the controller updates the field. The line
 * limit decides the editor: a QLineEdit for one line, otherwise a multi-line editor, so tests that
 * cast to QLineEdit set one line or hidden text first.
 */
#include "widget/theme_text_field.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QStyle>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

struct Form {
    explicit Form(ThemeTextFieldArgs args)
    {
        // The arguments are a copy, so filling in the controller leaves the test's own struct as
        // it was. When a test brings its own controller, the one in Form stays unused and must not
        // be read for the text.
        if (!args.controller)
            args.controller = &controller;
        field = new ThemeTextField(std::move(args), &window);
        window.resize(400, 200);
        window.show();
    }
    QToolButton *clear() const { return field->findChild<QToolButton *>(QStringLiteral("clearButton")); }
    // Measured relative to the field, so the result tells what the field decided for its button
    // and not whether the window is on screen.
    bool clearShown() const { return clear()->isVisibleTo(field); }

    // Declared before the window, so it is destroyed after the window and the field in it, which
    // holds a pointer to this controller.
    TextController controller;
    QWidget window;
    ThemeTextField *field = nullptr;
};

ThemeTextFieldArgs named(const QString &label)
{
    ThemeTextFieldArgs a;
    a.label = label;
    return a;
}

} // namespace

TEST(ThemeTextField, ClearButtonFollowsTheTextAlsoWhenChangedByProgram)
{
    // Declared before the form for the same reason: the controller has to outlive the field.
    TextController controller(QStringLiteral("রহিম"));
    ThemeTextFieldArgs args = named(QStringLiteral("নাম"));
    args.controller = &controller;
    Form form(args);
    EXPECT_TRUE(form.clearShown()); // text already there: shown at once

    controller.clear();
    EXPECT_FALSE(form.clearShown());
    controller.setText(QStringLiteral("করিম"));
    EXPECT_TRUE(form.clearShown());
}

TEST(ThemeTextField, TypingUpdatesTheControllerAndCallsBack)
{
    QStringList changes;
    ThemeTextFieldArgs args = named(QStringLiteral("নাম"));
    args.maxLines = 1;
    args.onChanged = [&](const QString &t) { changes << t; };
    Form form(args);
    EXPECT_FALSE(form.clearShown());
    QTest::keyClicks(form.field->editor(), QStringLiteral("ab"));
    EXPECT_EQ(form.controller.text(), QStringLiteral("ab"));
    // The callback gets the whole text after each key, not the single character typed.
    EXPECT_EQ(changes, (QStringList{"a", "ab"}));
    EXPECT_TRUE(form.clearShown());
}

TEST(ThemeTextField, ClearButtonEmptiesTheControllerThenCallsBackWithNothing)
{
    QStringList changes;
    QString textAtCallback;
    TextController controller(QStringLiteral("০১৭১১"));
    ThemeTextFieldArgs args = named(QStringLiteral("মোবাইল"));
    args.controller = &controller;
    args.onChanged = [&](const QString &t) {
        changes << t;
        // Reads the controller from inside the callback to pin down the order: the text is already
        // gone when the caller is told. The callback's list of changes proves that it ran exactly
        // once.
        textAtCallback = controller.text();
    };
    Form form(args);
    QTest::mouseClick(form.clear(), Qt::LeftButton);
    EXPECT_EQ(controller.text(), QString());
    EXPECT_EQ(changes, QStringList{QString()});
    EXPECT_EQ(textAtCallback, QString());
    EXPECT_FALSE(form.clearShown());
}

TEST(ThemeTextField, DisabledFieldWithTextHasNoClearButtonAndTheDarkerFill)
{
    TextController controller(QStringLiteral("রহিম"));
    ThemeTextFieldArgs args = named(QStringLiteral("নাম"));
    args.controller = &controller;
    args.disabled = true;
    Form form(args);
    EXPECT_FALSE(form.clearShown());
    EXPECT_FALSE(form.field->editor()->isEnabled());
    EXPECT_EQ(form.field->box()->fill(), InputStyle::activeScheme().surfaceContainerHigh);
    // Only the opacity is compared: a disabled field keeps the same outline strength as a plain
    // one that is not focused.
    EXPECT_EQ(form.field->box()->outline().color.alphaF(), ThemeInputDecoration::outline(InputStyle::activeScheme(),
                                                                                         FieldOutlineState::plain)
                                                               .color.alphaF());
}

TEST(ThemeTextField, FocusSwitchesFillAndOutline)
{
    ThemeTextFieldArgs args = named(QStringLiteral("নাম"));
    args.maxLines = 1;
    Form form(args);
    // Focus is granted within an active window, so the activation comes before setFocus(), and the
    // events are processed before the state is read.
    form.window.activateWindow();
    const ColorScheme &scheme = InputStyle::activeScheme();
    EXPECT_EQ(form.field->box()->outline().width, 1);
    form.field->editor()->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(form.field->isFocused());
    EXPECT_EQ(form.field->box()->fill(), scheme.surfaceContainerLowest);
    EXPECT_EQ(form.field->box()->outline().width, 2);
    // rgb() leaves the opacity out, so this compares the hue alone.
    EXPECT_EQ(form.field->box()->outline().color.rgb(), scheme.primary.rgb());
}

TEST(ThemeTextField, HiddenTextHasOneLineAndBullets)
{
    ThemeTextFieldArgs args = named(QStringLiteral("পিন"));
    args.obscureText = true;
    // Asks for three lines on purpose: hiding the text overrides the limit, because Qt offers
    // password echo on QLineEdit and not on QTextEdit.
    args.maxLines = 3;
    Form form(args);
    auto *line = qobject_cast<QLineEdit *>(form.field->editor());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(form.field->lineLimit(), 1);
    EXPECT_EQ(line->echoMode(), QLineEdit::Password);
    // The masking character is asked from the widget's own style, since it would otherwise vary
    // with the platform style.
    EXPECT_EQ(line->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, line), 0x2022);
}

TEST(ThemeTextField, LinesFollowMaxLines)
{
    const struct {
        std::optional<int> maxLines;
        bool oneLine;
        // With no maximum set the field reports 0, which means unlimited and not zero lines.
        int limit;
    } cases[] = {{std::nullopt, false, 0}, {1, true, 1}, {3, false, 3}};
    for (const auto &c : cases) {
        ThemeTextFieldArgs args = named(QStringLiteral("মন্তব্য"));
        args.maxLines = c.maxLines;
        Form form(args);
        EXPECT_EQ(qobject_cast<QLineEdit *>(form.field->editor()) != nullptr, c.oneLine);
        EXPECT_EQ(form.field->lineLimit(), c.limit);
    }
}

TEST(ThemeTextField, MultiLineFieldGrowsUpToMaxLines)
{
    ThemeTextFieldArgs args = named(QStringLiteral("মন্তব্য"));
    args.maxLines = 3;
    Form form(args);
    const int oneLine = form.field->editor()->height();
    form.controller.setText(QStringLiteral("১\n২"));
    // The height follows the text once pending layout events have run, so they are processed
    // before each measurement.
    QApplication::processEvents();
    const int twoLines = form.field->editor()->height();
    EXPECT_GT(twoLines, oneLine);
    form.controller.setText(QStringLiteral("১\n২\n৩\n৪\n৫\n৬"));
    QApplication::processEvents();
    // Six lines are measured first and three afterwards. Equal heights show that growth stops at
    // the limit of three, with the rest left to scrolling.
    const int capped = form.field->editor()->height();
    form.controller.setText(QStringLiteral("১\n২\n৩"));
    QApplication::processEvents();
    EXPECT_EQ(capped, form.field->editor()->height());
}

TEST(ThemeTextField, MaxLengthCutsMultiLineInput)
{
    ThemeTextFieldArgs args = named(QStringLiteral("মন্তব্য"));
    // QTextEdit has no length limit of its own, so for a multi-line field the cut to three
    // characters has to come from the field.
    args.maxLength = 3;
    Form form(args);
    QTest::keyClicks(form.field->editor(), QStringLiteral("abcdef"));
    EXPECT_EQ(form.controller.text(), QStringLiteral("abc"));
}

TEST(ThemeTextField, TapCallbackHidesTheCursorAndIsCalledOnTap)
{
    int taps = 0;
    ThemeTextFieldArgs args = named(QStringLiteral("জন্ম তারিখ"));
    args.isCalendar = true;
    args.onTap = [&] { ++taps; };
    Form form(args);
    QWidget *editor = form.field->editor();
    // The cursor is hidden in two places: the style reports a width of 0, and the text editor
    // itself is set to 0 as well.
    EXPECT_EQ(editor->style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, editor), 0);
    auto *text = qobject_cast<QTextEdit *>(editor);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->cursorWidth(), 0);
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_NE(form.field->findChild<QLabel *>(QStringLiteral("calendarIcon")), nullptr);

    // QTextEdit is a scroll area and receives mouse events on its viewport, so the click is sent
    // there and not to the editor.
    QTest::mouseClick(text->viewport(), Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    QTest::keyClicks(editor, QStringLiteral("12"));
    EXPECT_EQ(form.controller.text(), QString()); // read-only: nothing typed
}

TEST(ThemeTextField, CursorShownWithoutTapCallback)
{
    ThemeTextFieldArgs args = named(QStringLiteral("নাম"));
    args.maxLines = 1;
    Form form(args);
    QWidget *editor = form.field->editor();
    // The counterpart of the hidden cursor: without a tap callback the style has to leave a
    // visible width.
    EXPECT_GT(editor->style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, editor), 0);
    EXPECT_EQ(form.field->findChild<QLabel *>(QStringLiteral("calendarIcon")), nullptr);
}

TEST(ThemeTextField, HideLabelMakesTheCaptionTheHint)
{
    const struct {
        bool hideLabel;
        bool caption;
        const char *hint;
    } cases[] = {{false, true, "এখানে লিখুন..."}, {true, false, "ভোটার খুঁজুন"}};
    for (const auto &c : cases) {
        ThemeTextFieldArgs args = named(QStringLiteral("ভোটার খুঁজুন"));
        args.hideLabel = c.hideLabel;
        // One line makes the editor a QLineEdit, which the placeholder check below casts to
        // without testing the result.
        args.maxLines = 1;
        Form form(args);
        auto *caption = form.field->findChild<QLabel *>(QStringLiteral("caption"));
        EXPECT_EQ(caption != nullptr, c.caption);
        if (caption) {
            EXPECT_EQ(caption->text(), QStringLiteral("ভোটার খুঁজুন"));
        }
        EXPECT_EQ(qobject_cast<QLineEdit *>(form.field->editor())->placeholderText(), QString::fromUtf8(c.hint));
    }
}

TEST(ThemeTextField, SearchActionKeepsEnterFromAddingALine)
{
    ThemeTextFieldArgs args = named(QStringLiteral("খুঁজুন"));
    // No line limit is set, so the editor is multi-line and Return would normally insert a line
    // break. With the search action the text must remain "ab".
    args.textInputAction = TextInputAction::search;
    Form form(args);
    QTest::keyClicks(form.field->editor(), QStringLiteral("ab"));
    QTest::keyClick(form.field->editor(), Qt::Key_Return);
    EXPECT_EQ(form.controller.text(), QStringLiteral("ab"));
}

TEST(ThemeTextField, DefaultPaddingAndSuffix)
{
    // Created without a parent. The field moves it into its box, which then owns and deletes it.
    auto *suffix = new QLabel(QStringLiteral("৳"));
    suffix->setObjectName(QStringLiteral("taka"));
    ThemeTextFieldArgs args = named(QStringLiteral("টাকা"));
    args.suffix = suffix;
    Form form(args);
    // QMargins takes left, top, right and bottom, so the default leaves no space above the field.
    // The second form shows that given padding replaces all four values.
    EXPECT_EQ(form.field->layout()->contentsMargins(), QMargins(16, 0, 16, 16));
    EXPECT_EQ(suffix->parentWidget(), form.field->box());

    ThemeTextFieldArgs padded = named(QStringLiteral("টাকা"));
    padded.padding = QMargins(1, 2, 3, 4);
    Form other(padded);
    EXPECT_EQ(other.field->layout()->contentsMargins(), QMargins(1, 2, 3, 4));
}

TEST(ThemeTextField, AutofocusTakesTheKeyboardWhenShown)
{
    QWidget window;
    TextController controller;
    ThemeTextFieldArgs a = named(QStringLiteral("খুঁজুন"));
    a.controller = &controller;
    a.maxLines = 1;
    a.autofocus = true;
    auto *field = new ThemeTextField(a, &window);
    window.show();
    QApplication::setActiveWindow(&window);
    // Focus asked for while the window is being shown takes effect once the window is active and
    // its events have run.
    QApplication::processEvents();
    EXPECT_TRUE(field->editor()->hasFocus());
    EXPECT_TRUE(field->isFocused());
}
