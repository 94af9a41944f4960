/*
 * Runs the common life of an enrolment form. A stacked body starts on the loading page, the
 * state's preparation is posted for after the first frame, and each change signal leads to
 * onStateChanged(). The first change that finds the state no longer loading builds the rows
 * through the subclass's buildRows() and switches the page; that change and later ones end in
 * refreshRows(). Subclasses add rows with addField() and addSubmit(), which remember the widgets
 * for later lookup and updates.
 */
#include "view/more/enroll_form_view.h"

#include "provider/after_frame.h"
#include "provider/enroll_form_state.h"
#include "service/print.h"
#include "view/more/account_page.h"
#include "widget/action_button.h"
#include "widget/material.h"
#include "widget/no_data.h"
#include "widget/theme_drop_down.h"

#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

EnrollFormView::EnrollFormView(const QString &title, EnrollFormState *state, QWidget *parent)
    : QWidget(parent), m_base(state)
{
    // The state lives and dies with the form: its controllers are released once, here.
    state->setParent(this);
    QVBoxLayout *column = accountPageColumn(this, title, m_appBar);
    m_body = new QStackedWidget;
    QWidget *loading = NoData::loading(this);
    loading->setObjectName(QStringLiteral("loadingView"));
    m_body->addWidget(loading);
    column->addWidget(m_body, 1);

    connect(state, &ProviderBase::changed, this, [this] { Print::guarded("Enrolment form", [this] { onStateChanged(); }); });
    // Posted rather than called, because the subclass part does not exist yet while this
    // constructor runs: a change that got as far as buildRows() would meet a pure virtual method.
    AfterFrame::post([this] { Print::guarded("Enrolment preparation", [this] { m_base->initiate(this); }); }, this);
}

bool EnrollFormView::showsLoading() const
{
    // The loading view was added to the stack first, so its index is 0; adding another page before
    // it would break this test.
    return m_body->currentIndex() == 0;
}

ThemeTextField *EnrollFormView::field(const QString &label) const
{
    // addField() uses the label as the object name, so the exact label text is the key. The result
    // is null for an unknown label and before the rows are built.
    for (ThemeTextField *f : m_fields)
        if (f->objectName() == label)
            return f;
    return nullptr;
}

void EnrollFormView::onStateChanged()
{
    // Nothing is touched while loading, so a form that is already built stays on show if the state
    // loads again.
    if (m_base->isLoading())
        return;
    if (!m_form) {
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("enrollForm"));
        auto *rows = new QVBoxLayout(content);
        rows->setContentsMargins(0, 8, 0, 72);
        rows->setSpacing(0);
        buildRows(rows);
        rows->addStretch(1);
        content->setMaximumWidth(maxFormWidth);

        // The column fills the window up to its largest width.
        content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        QScrollArea *scroll = centredScrolling(content);
        // A set m_form marks the rows as built, which keeps buildRows() to a single call.
        m_form = content;
        m_body->addWidget(scroll);
        m_body->setCurrentWidget(scroll);
    }
    refreshRows();
}

void EnrollFormView::refreshRows()
{
    // The button is null until a subclass has called addSubmit().
    if (m_submit)
        m_submit->setLoading(m_base->isSubmitting());
}

ThemeTextField *EnrollFormView::addField(QVBoxLayout *column, const QString &label, TextController &controller,
                                         bool disabled, std::optional<KeyboardType> keyboard,
                                         std::optional<QMargins> padding)
{
    ThemeTextFieldArgs args;
    args.label = label;
    args.controller = &controller;
    args.disabled = disabled;
    args.keyboardType = keyboard;
    args.padding = padding;
    auto *f = new ThemeTextField(args);
    f->setObjectName(label);
    m_fields.append(f);
    column->addWidget(f);
    return f;
}

void EnrollFormView::addSubmit(QVBoxLayout *column, std::function<void()> onTap)
{
    ActionButton::Options o;
    o.label = QStringLiteral("সাবমিট");
    o.onTap = std::move(onTap);
    o.isLoading = m_base->isSubmitting();
    m_submit = new ActionButton(o);
    m_submit->setObjectName(QStringLiteral("submitButton"));
    column->addWidget(m_submit);
}

void EnrollFormView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Material::scheme().surface);
}
