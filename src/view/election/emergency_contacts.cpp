/*
 * Shows emergency contacts under three rows of chips that narrow them step by step: division, then
 * district, then force. A tap passes the chip's value to EmergencyContactsState, whose change
 * signal leads back to rebuild, and that makes chips and list anew from the state. The chips
 * therefore keep no choice of their own that must outlive a rebuild.
 */
#include "view/election/emergency_contacts.h"

#include "service/print.h"
#include "view/result/page_body.h"
#include "widget/emergency_contact_list_tile.h"
#include "widget/no_data.h"
#include "widget/responsive_list_view.h"
#include "widget/selectable_chip.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

std::vector<nlohmann::json> chipItems(const QStringList &texts)
{
    std::vector<nlohmann::json> items;
    for (const QString &t : texts)
        items.push_back({{"label", t.toStdString()}, {"value", t.toStdString()}});
    return items;
}

// Has the same label and value form as the entries of chipItems, so the choice equals one of the
// offered items; no choice stays unset.
std::optional<nlohmann::json> chosen(const std::optional<QString> &choice)
{
    if (!choice)
        return std::nullopt;
    return nlohmann::json{{"label", choice->toStdString()}, {"value", choice->toStdString()}};
}

// An item without a text value gives an empty string instead of an exception.
QString valueOf(const nlohmann::json &item)
{
    const auto it = item.find("value");
    return it != item.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

} // namespace

EmergencyContacts::EmergencyContacts(QWidget *parent)
    : ElectionTab("Emergency contacts", QStringLiteral("EmergencyContacts"), QStringLiteral("contacts"), parent),
      m_state(new EmergencyContactsState(this))
{
    follow(m_state, &EmergencyContactsState::loadEmergencyContacts);
}

void EmergencyContacts::rebuild()
{
    // The old chips go with the old page, so the pointers are cleared before any early return.
    m_division = m_district = m_type = nullptr;
    if (showLoading(m_state->isLoading()))
        return;
    // A failure takes over the page only when no contacts are held; otherwise the chips and list
    // stay usable.
    if (m_state->contacts().empty() && m_state->loadFailed()) {
        showFailed();
        return;
    }
    // Keep the reader's place: a choice rebuilds the list under the chips.
    int scrolled = 0;
    // Read before showPage replaces the old area. When the body holds something other than a
    // scroll area, the new page starts at the top.
    if (auto *old = qobject_cast<QScrollArea *>(body()->content()))
        scrolled = old->verticalScrollBar()->value();

    QWidget *content = nullptr;
    QVBoxLayout *list = pageColumn(content);
    auto group = [&](const QString &title, bool visible, const QStringList &texts, const std::optional<QString> &choice,
                     void (EmergencyContactsState::*choose)(const QString &)) -> SelectableChip * {
        auto *chips = new SelectableChip(title, visible && !texts.isEmpty(), chipItems(texts), QStringLiteral("label"),
                                         chosen(choice), [this, choose](const nlohmann::json &item) {
                                             // Copied out before the choice is made, since that
                                             // can rebuild the page and replace the chip row the
                                             // item came from.
                                             const QString value = valueOf(item);
                                             Print::guarded("Emergency contacts", [&] { (m_state->*choose)(value); });
                                         });
        chips->setContentsMargins(16, 0, 16, 0);
        // A group that is off, or has nothing to offer, takes no room at all.
        chips->setVisible(visible && !texts.isEmpty());
        list->addWidget(chips);
        return chips;
    };
    m_division = group(QStringLiteral("বিভাগ নির্বাচন করুন"), true, m_state->divisions(), m_state->selectedDivision(),
                       &EmergencyContactsState::onDivisionSelected);
    // Offered only once a division is chosen, as the force row below waits for a district: with a
    // division alone, two rows can show.
    m_district = group(QStringLiteral("জেলা নির্বাচন করুন"), m_state->selectedDivision().has_value(),
                       m_state->districts(), m_state->selectedDistrict(), &EmergencyContactsState::onDistrictSelected);
    m_type = group(QStringLiteral("ফোর্স নির্বাচন করুন"), m_state->selectedDistrict().has_value(), m_state->types(),
                   m_state->selectedType(), &EmergencyContactsState::onTypeSelected);

    const nlohmann::json &contacts = m_state->filteredContacts();
    if (contacts.empty()) {
        // Placed under the chips rather than in place of the page, so the reader can still change
        // a choice that matches nothing.
        list->addWidget(NoData::empty(this), 1);
    } else {
        ResponsiveGridLayout *grid = addHeadedGrid(list, m_state->heading(), 8);
        for (const auto &contact : contacts)
            grid->addWidget(new EmergencyContactListTile(contact, EmergencyContactsState::getForceType(contact)));
    }
    // Both cases are scrolling pages, so the body state is what tells an empty selection from a
    // list.
    QScrollArea *area = showPage(content, contacts.empty() ? QStringLiteral("empty") : QStringLiteral("list"));
    // Queued because the new area's scroll bar has no range until it is laid out, and a value set
    // now would be cut to 0. With the area as context the call lapses if another rebuild deletes
    // it. A shorter list limits the value: 500 becomes 300 if that is the new maximum.
    if (scrolled > 0)
        QMetaObject::invokeMethod(area, [area, scrolled] { area->verticalScrollBar()->setValue(scrolled); },
                                  Qt::QueuedConnection);
}
