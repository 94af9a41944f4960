/*
 * Fills the shared enrolment frame with the polling agent's rows and ties them to one state
 * object. The base class calls buildRows() the first time a change finds the state no longer
 * loading, and refreshRows() then and on later changes. Choices travel from the widgets into the
 * state, and refreshRows() carries the selected centre and the leader flag back.
 */
#include "view/more/enroll_as_polling_agent.h"

#include "provider/enroll_as_polling_agent_state.h"
#include "service/print.h"
#include "theme/padding.h"
#include "widget/material.h"
#include "widget/theme_drop_down.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

EnrollAsPollingAgent::EnrollAsPollingAgent(const QString &pin, QWidget *parent)
    : EnrollFormView(title, new EnrollAsPollingAgentState(pin), parent)
{
    setObjectName(QStringLiteral("EnrollAsPollingAgent"));
    // The base constructor has already made the state a child of this form, so the lookup finds
    // it; this pointer owns nothing.
    m_state = findChild<EnrollAsPollingAgentState *>();
}

void EnrollAsPollingAgent::buildRows(QVBoxLayout *column)
{
    addField(column, QStringLiteral("নির্বাচনী এলাকা নির্বাচন করুন"), m_state->constituencyController(), true,
             std::nullopt);
    // The centres are handed over only here; refreshRows() later passes just the selection.
    m_dropDown = ThemeDropDown::map(
        this, QStringLiteral("centerName"), QStringLiteral("কেন্দ্র নির্বাচন করুন"),
        [this](const std::optional<nlohmann::json> &center) { m_state->setSelectedCenter(center); },
        m_state->centers(), m_state->selectedCenter());
    m_dropDown->setObjectName(QStringLiteral("centerDropDown"));
    column->addWidget(m_dropDown);
    addField(column, QStringLiteral("পুরো নাম"), m_state->nameController(), false, KeyboardType::text);
    addField(column, QStringLiteral("ইমেইল এড্রেস"), m_state->emailController(), true, KeyboardType::emailAddress);
    addField(column, QStringLiteral("এন আই ডি নম্বর"), m_state->nidController(), false, KeyboardType::number);
    addField(column, QStringLiteral("মোবাইল নম্বর"), m_state->phoneController(), false, KeyboardType::phone,
             ThemePadding::px4);
    column->addSpacing(4);

    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(ThemePadding::px4.left() + ThemePadding::px2.left(), 8, 16, 8);
    m_leader = new QCheckBox(leaderText);
    m_leader->setObjectName(QStringLiteral("leaderBox"));
    m_leader->setFont(Material::font(15));
    m_leader->setCursor(Qt::PointingHandCursor);
    // Set before the signal is connected, so the starting value does not call setLeader().
    m_leader->setChecked(m_state->isLeader());
    connect(m_leader, &QCheckBox::toggled, this, [this](bool on) { m_state->setLeader(on); });
    rowLayout->addWidget(m_leader);
    rowLayout->addStretch(1);
    column->addWidget(row);

    // The handler is kept by the button, so it holds a QPointer and does nothing once the form is
    // gone.
    const QPointer<EnrollAsPollingAgent> self(this);
    addSubmit(column, [self] {
        if (self)
            Print::guarded("Agent enrolment", [&] { self->m_state->submitEnrollment(self.data()); });
    });
}

void EnrollAsPollingAgent::refreshRows()
{
    EnrollFormView::refreshRows();
    if (m_dropDown)
        m_dropDown->setSelected(m_state->selectedCenter());
    if (m_leader && m_leader->isChecked() != m_state->isLeader()) {
        // Blocked because toggled would send the value straight back into setLeader(), the state
        // it has just come from.
        const QSignalBlocker block(m_leader);
        m_leader->setChecked(m_state->isLeader());
    }
}
