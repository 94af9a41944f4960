#pragma once

// The third tab of the election-service screen: the emergency contacts of the security
// forces, narrowed by division, then district, then force. The loading view until the
// first load has ended (it starts after the tab's first frame); then the chip groups
// ("বিভাগ নির্বাচন করুন", "জেলা নির্বাচন করুন" once a division is chosen, "ফোর্স নির্বাচন
// করুন" once a district is), and below them the heading with its refresh link over the
// contact rows, or the empty view.
#include "provider/emergency_contacts_state.h"
#include "view/election/election_tab.h"

class SelectableChip;

class EmergencyContacts : public ElectionTab
{
    Q_OBJECT
public:
    explicit EmergencyContacts(QWidget *parent = nullptr);

    EmergencyContactsState &state() const { return *m_state; }
    // The three chip groups (null while loading).
    SelectableChip *divisionChips() const { return m_division; }
    SelectableChip *districtChips() const { return m_district; }
    SelectableChip *typeChips() const { return m_type; }

private:
    void rebuild() override;

    EmergencyContactsState *m_state;
    SelectableChip *m_division = nullptr;
    SelectableChip *m_district = nullptr;
    SelectableChip *m_type = nullptr;
};
