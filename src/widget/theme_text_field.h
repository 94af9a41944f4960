#pragma once

// The labelled text field of every form: caption above (or as hint), filled box with the
// four outlines, a clear button while there is text, an optional calendar icon and an
// extra element at the end.
#include "service/text_controller.h"
#include "widget/input_style.h"

#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QTextEdit;
class QToolButton;
class QVariantAnimation;

enum class KeyboardType { text, multiline, number, phone, emailAddress, url };
enum class TextInputAction { done, go, next, search, send, newline };

struct ThemeTextFieldArgs {
    QString label;
    TextController *controller = nullptr; // required; owned by the caller
    bool hideLabel = false;
    bool autofocus = false;
    bool obscureText = false;
    bool isCalendar = false;
    bool disabled = false;
    std::optional<int> maxLines;                     // none: grows with its text
    std::optional<KeyboardType> keyboardType;        // none: text for one line, multiline otherwise
    std::optional<TextInputAction> textInputAction;  // Enter runs the action instead of a new line
    std::optional<int> maxLength;                    // no counter is shown
    std::function<void(const QString &)> onChanged;  // user edits, and "" from the clear button
    std::function<void()> onTap;                     // while set the cursor is hidden
    std::optional<QMargins> padding;                 // none: 16 left, right and bottom
    QWidget *suffix = nullptr;                       // taken over by the field
};

class ThemeTextField : public QWidget
{
    Q_OBJECT
public:
    explicit ThemeTextField(ThemeTextFieldArgs args, QWidget *parent = nullptr);
    ~ThemeTextField() override;

    bool isFocused() const { return m_focused; }
    bool hasText() const { return m_hasText; }
    // The number of lines the editor accepts (1 for a line edit, 0 for no limit).
    int lineLimit() const;
    QWidget *editor() const;
    FieldBox *box() const { return m_box; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void onControllerText(const QString &text);
    void onUserEdit(const QString &text);
    void setFocused(bool focused);
    void refreshLook();
    void fitHeight();
    void fadeHint(bool show);
    QString editorText() const;
    void setEditorText(const QString &text);
    void callOnChanged(const QString &text);

    ThemeTextFieldArgs m_args;
    QPointer<TextController> m_controller;
    bool m_focused = false;
    bool m_hasText = false;
    bool m_syncing = false;
    bool m_shownOnce = false;
    FieldBox *m_box = nullptr;
    QLabel *m_caption = nullptr;
    QLineEdit *m_line = nullptr;
    QTextEdit *m_multi = nullptr;
    QToolButton *m_clear = nullptr;
    QLabel *m_calendar = nullptr;
    QVariantAnimation *m_hintFade = nullptr;
};
