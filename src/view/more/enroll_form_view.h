#pragma once

// The frame both enrolment forms share: the app bar (no more-options entry), the
// loading placeholder until the preparation ends, then one scrolling column of the
// form's rows, at most `maxFormWidth` wide and centred, so that a wide window keeps
// the fields at a readable length. The preparation starts after the first frame.
#include "widget/theme_text_field.h"

#include <QWidget>
#include <functional>
#include <optional>

class ActionButton;
class AppBar;
class EnrollFormState;
class QStackedWidget;
class QVBoxLayout;
class ThemeDropDownField;
class TextController;

class EnrollFormView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int maxFormWidth = 720;

    AppBar *appBar() const { return m_appBar; }
    bool showsLoading() const;
    // The form's rows, once the preparation has ended (null before).
    QWidget *form() const { return m_form; }
    ThemeTextField *field(const QString &label) const;
    ThemeDropDownField *dropDown() const { return m_dropDown; }
    ActionButton *submitButton() const { return m_submit; }

protected:
    EnrollFormView(const QString &title, EnrollFormState *state, QWidget *parent);
    void paintEvent(QPaintEvent *) override;

    // Adds the form's rows to `column` (called once, when the preparation has ended).
    virtual void buildRows(QVBoxLayout *column) = 0;
    // Shows what the state holds now (the choice, the flags).
    virtual void refreshRows();

    ThemeTextField *addField(QVBoxLayout *column, const QString &label, TextController &controller, bool disabled,
                             std::optional<KeyboardType> keyboard, std::optional<QMargins> padding = std::nullopt);
    void addSubmit(QVBoxLayout *column, std::function<void()> onTap);

    ThemeDropDownField *m_dropDown = nullptr;

private:
    void onStateChanged();

    EnrollFormState *m_base;
    AppBar *m_appBar = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_form = nullptr;
    ActionButton *m_submit = nullptr;
    QList<ThemeTextField *> m_fields;
};
