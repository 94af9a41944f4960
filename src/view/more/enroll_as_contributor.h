#pragma once

// Enrolment as contributor: the seat the PIN names, one area of it, the full name, the
// e-mail (shown only) and the mobile number, and "সাবমিট".
#include "view/more/enroll_form_view.h"

class EnrollAsContributorState;

class EnrollAsContributor : public EnrollFormView
{
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("কন্ট্রিবিউটর হিসেবে এনরোল করুন");

    explicit EnrollAsContributor(const QString &pin, QWidget *parent = nullptr);
    EnrollAsContributorState &state() { return *m_state; }

protected:
    void buildRows(QVBoxLayout *column) override;
    void refreshRows() override;

private:
    EnrollAsContributorState *m_state;
};
