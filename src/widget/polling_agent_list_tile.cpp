/*
 * Shows one agent record as a contact card built by buildContactTile(). The record is moved into
 * m_agent first, because the constructor then reads it through nameText() and phoneText(). The
 * same phone text fills the mobile line and goes to the card as its number.
 */
#include "widget/polling_agent_list_tile.h"

#include "service/election_service_records.h"
#include "widget/contact_tile_card.h"
#include "widget/material.h"

using ElectionRecords::textOr;

PollingAgentListTile::PollingAgentListTile(nlohmann::ordered_json agent, QWidget *parent)
    : QWidget(parent), m_agent(std::move(agent))
{
    setObjectName(QStringLiteral("pollingAgentTile"));
    const QString name = nameText();
    m_card = buildContactTile(this, ContactTileCard::badge(ElectionRecords::initialOf(name), Material::scheme().primary),
                              name, QStringLiteral("agentName"),
                              {
                                  {"fatherLine", QStringLiteral("পিতার নাম: ") + textOr(m_agent, "fatherName", QString())},
                                  {"villageLine", QStringLiteral("গ্রাম: ") + textOr(m_agent, "village", QString())},
                                  {"mobileLine", QStringLiteral("মোবাইল: ") + phoneText()},
                              },
                              phoneText());
}

QString PollingAgentListTile::nameText() const
{
    return textOr(m_agent, "name", QString());
}

QString PollingAgentListTile::phoneText() const
{
    return textOr(m_agent, "mobile", QString());
}

InkOverlay *PollingAgentListTile::overlay() const
{
    // The cast holds only while m_card is the ContactTileCard made in the constructor, so no other
    // kind of widget may be stored there.
    return static_cast<ContactTileCard *>(m_card)->overlay();
}
