/*
 * Adds the vote centre, national ID and leader flag to the shared enrolment form. The chosen
 * centre feeds both the visible text and the body, while EnrollFormState loads the centres, runs
 * the checks and calls enrollmentBody back just before sending.
 */
#include "provider/enroll_as_polling_agent_state.h"

EnrollAsPollingAgentState::EnrollAsPollingAgentState(QString pin, QObject *parent)
    : EnrollFormState(std::move(pin), QStringLiteral("/api/vote-center/list/constituency/"), "centerName", parent)
{
}

void EnrollAsPollingAgentState::setSelectedCenter(const std::optional<nlohmann::json> &center)
{
    m_selectedCenter = center;
    m_center.setText(center ? nameOf(*center, "centerName") : QString());
    notifyListeners();
}

void EnrollAsPollingAgentState::setLeader(std::optional<bool> leader)
{
    m_isLeader = leader.value_or(false);
    notifyListeners();
}

nlohmann::ordered_json EnrollAsPollingAgentState::enrollmentBody() const
{
    // Stays JSON null when no centre is chosen or the centre has no "id". Unlike centerName, the
    // id keeps its JSON type: 7 is sent as a number and "7" as a string. Dumping and parsing again
    // carries the value from json into ordered_json, which is a different type.
    nlohmann::ordered_json centerId = nullptr;
    if (m_selectedCenter && m_selectedCenter->is_object()) {
        const auto it = m_selectedCenter->find("id");
        if (it != m_selectedCenter->end())
            centerId = nlohmann::ordered_json::parse(it->dump());
    }
    return nlohmann::ordered_json{
        {"userId", m_userId},
        {"name", m_name.text().trimmed().toStdString()},
        {"phone", m_phone.text().trimmed().toStdString()},
        {"email", m_email.text().trimmed().toStdString()},
        {"nid", m_nid.text().trimmed().toStdString()},
        {"constituencyId", m_selectedConstituency ? m_selectedConstituency->constituencyId.toStdString() : std::string()},
        {"centerName", (m_selectedCenter ? nameOf(*m_selectedCenter, "centerName") : QString()).toStdString()},
        {"centerId", centerId},
        {"isLeader", m_isLeader},
    };
}

void EnrollAsPollingAgentState::submitEnrollment(QObject *context, std::function<void()> done)
{
    submit(context, m_selectedCenter, "centerName", centerMissingText, addPath, [this] { return enrollmentBody(); },
           std::move(done));
}
