/*
 * Supplies the area's share of an enrolment and leaves loading, checking and sending to
 * EnrollFormState. The base builds its options from the path and key given to the constructor, and
 * it calls enrollmentBody back only once its checks have passed, so the body reads the fields at
 * that moment.
 */
#include "provider/enroll_as_contributor_state.h"

EnrollAsContributorState::EnrollAsContributorState(QString pin, QObject *parent)
    : EnrollFormState(std::move(pin), QStringLiteral("/api/area/list/constituency/"), "areaName", parent)
{
}

void EnrollAsContributorState::setSelectedArea(const std::optional<nlohmann::json> &area)
{
    m_selectedArea = area;
    m_area.setText(area ? nameOf(*area, "areaName") : QString());
    notifyListeners();
}

nlohmann::ordered_json EnrollAsContributorState::enrollmentBody() const
{
    // Gives an empty string, not null, when no area is chosen. nameOf also turns a numeric code
    // into text, so 12 goes out as "12".
    const QString areaCode = m_selectedArea ? nameOf(*m_selectedArea, "areaCode") : QString();
    return nlohmann::ordered_json{
        {"userId", m_userId},
        {"areaCode", areaCode.toStdString()},
        {"masterCon", false},
        {"areaCon", true},
        {"constituencyCon", false},
        {"constituencyId", m_selectedConstituency ? m_selectedConstituency->constituencyId.toStdString() : std::string()},
        {"name", m_name.text().trimmed().toStdString()},
        {"phone", m_phone.text().trimmed().toStdString()},
    };
}

void EnrollAsContributorState::submitEnrollment(QObject *context, std::function<void()> done)
{
    submit(context, m_selectedArea, "areaCode", areaMissingText, addPath, [this] { return enrollmentBody(); },
           std::move(done));
}
