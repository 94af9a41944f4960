#pragma once

// Enrolment as polling agent (centre manager): the seat the PIN names, one vote centre of
// it, the full name, the e-mail (shown only), the national ID, the mobile number, the
// leader box "কেন্দ্র প্রধান/পরিচালক" and "সাবমিট".
#include "view/more/enroll_form_view.h"

class EnrollAsPollingAgentState;
class QCheckBox;

class EnrollAsPollingAgent : public EnrollFormView
{
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("কেন্দ্র পরিচালক হিসেবে এনরোল করুন");
    static inline const QString leaderText = QStringLiteral("কেন্দ্র প্রধান/পরিচালক");

    explicit EnrollAsPollingAgent(const QString &pin, QWidget *parent = nullptr);
    EnrollAsPollingAgentState &state() { return *m_state; }
    QCheckBox *leaderBox() const { return m_leader; }

protected:
    void buildRows(QVBoxLayout *column) override;
    void refreshRows() override;

private:
    EnrollAsPollingAgentState *m_state;
    QCheckBox *m_leader = nullptr;
};
