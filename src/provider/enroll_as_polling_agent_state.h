#pragma once

// The polling-agent (centre manager) enrolment form's state: the shared preparation with
// the seat's vote centres ("/api/vote-center/list/constituency/<seat>", named by
// "centerName"), the chosen centre, the national ID, the leader box, and the submission
// to "/api/agent/add".
#include "provider/enroll_form_state.h"

class EnrollAsPollingAgentState : public EnrollFormState
{
    Q_OBJECT
public:
    static inline const QString centerMissingText = QStringLiteral("কেন্দ্র নির্বাচন করুন");
    static inline const QString addPath = QStringLiteral("/api/agent/add");

    explicit EnrollAsPollingAgentState(QString pin, QObject *parent = nullptr);

    const std::vector<nlohmann::json> &centers() const { return options(); }
    const std::optional<nlohmann::json> &selectedCenter() const { return m_selectedCenter; }
    bool isLeader() const { return m_isLeader; }
    TextController &centerController() { return m_center; }
    TextController &nidController() { return m_nid; }

    // The drop-down's change: the picked centre, or none when cleared.
    void setSelectedCenter(const std::optional<nlohmann::json> &center);
    // The leader box's change; none counts as false.
    void setLeader(std::optional<bool> leader);

    // In the order the service documents its members.
    nlohmann::ordered_json enrollmentBody() const;
    // Checks the centre and the name, then sends once; `done` runs when the attempt has
    // ended (at once after a failed check).
    void submitEnrollment(QObject *context, std::function<void()> done = {});

private:
    bool m_isLeader = false;
    TextController m_center;
    TextController m_nid;
    std::optional<nlohmann::json> m_selectedCenter;
};
