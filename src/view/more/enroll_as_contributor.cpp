/*
 * Fills the enrolment form with its rows and ties each one to the contributor state, which holds
 * the text controllers, the areas and the selected area. Submitting passes through to that state.
 */
#include "view/more/enroll_as_contributor.h"

#include "provider/enroll_as_contributor_state.h"
#include "service/print.h"
#include "widget/theme_drop_down.h"

#include <QPointer>
#include <QVBoxLayout>

EnrollAsContributor::EnrollAsContributor(const QString &pin, QWidget *parent)
    : EnrollFormView(title, new EnrollAsContributorState(pin), parent)
{
    setObjectName(QStringLiteral("EnrollAsContributor"));
    // The state was created in the call to the base constructor, so its typed pointer is fetched
    // back from the children. This works only while the base makes the state a child of this
    // object.
    m_state = findChild<EnrollAsContributorState *>();
}

// Needs m_state, so it can't run before the constructor's body has set it.
void EnrollAsContributor::buildRows(QVBoxLayout *column)
{
    addField(column, QStringLiteral("নির্বাচনী এলাকা নির্বাচন করুন"), m_state->constituencyController(), true,
             std::nullopt);
    m_dropDown = ThemeDropDown::map(
        this, QStringLiteral("areaName"), QStringLiteral("এলাকা নির্বাচন করুন"),
        [this](const std::optional<nlohmann::json> &area) { m_state->setSelectedArea(area); }, m_state->areas(),
        m_state->selectedArea());
    m_dropDown->setObjectName(QStringLiteral("areaDropDown"));
    column->addWidget(m_dropDown);
    addField(column, QStringLiteral("পুরো নাম"), m_state->nameController(), false, KeyboardType::text);
    addField(column, QStringLiteral("ইমেইল এড্রেস"), m_state->emailController(), true, KeyboardType::emailAddress);
    addField(column, QStringLiteral("মোবাইল নম্বর"), m_state->phoneController(), false, KeyboardType::phone);
    column->addSpacing(8);
    const QPointer<EnrollAsContributor> self(this);
    addSubmit(column, [self] {
        if (self)
            Print::guarded("Contributor enrolment", [&] { self->m_state->submitEnrollment(self.data()); });
    });
}

void EnrollAsContributor::refreshRows()
{
    EnrollFormView::refreshRows();
    // Brings the drop-down back to the state's choice, so a selection changed or cleared there
    // also shows in the form.
    if (m_dropDown)
        m_dropDown->setSelected(m_state->selectedArea());
}
