#pragma once

// The contributor enrolment form's state: the shared preparation with the seat's areas
// ("/api/area/list/constituency/<seat>", named by "areaName"), the chosen area, and the
// submission to "/api/contributor/add".
#include "provider/enroll_form_state.h"

class EnrollAsContributorState : public EnrollFormState
{
    Q_OBJECT
public:
    static inline const QString areaMissingText = QStringLiteral("এলাকা নির্বাচন করুন");
    static inline const QString addPath = QStringLiteral("/api/contributor/add");

    explicit EnrollAsContributorState(QString pin, QObject *parent = nullptr);

    const std::vector<nlohmann::json> &areas() const { return options(); }
    const std::optional<nlohmann::json> &selectedArea() const { return m_selectedArea; }
    TextController &areaController() { return m_area; }
    // The drop-down's change: the picked area, or none when cleared.
    void setSelectedArea(const std::optional<nlohmann::json> &area);

    // The body sent for the form as it stands (the checks passed).
    // In the order the service documents its members.
    nlohmann::ordered_json enrollmentBody() const;
    // Checks the area and the name, then sends once; `done` runs when the attempt has
    // ended (at once after a failed check).
    void submitEnrollment(QObject *context, std::function<void()> done = {});

private:
    TextController m_area;
    std::optional<nlohmann::json> m_selectedArea;
};
