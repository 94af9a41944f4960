#include "widget/polling_agent_list_tile.h"

#include "service/election_service_records.h"
#include "service/print.h"
#include "service/ui/contact_card.h"
#include "widget/contact_tile_card.h"
#include "widget/list_tiles.h"
#include "widget/material.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using ElectionRecords::textOr;

PollingAgentListTile::PollingAgentListTile(nlohmann::ordered_json agent, QWidget *parent)
    : QWidget(parent), m_agent(std::move(agent))
{
    setObjectName(QStringLiteral("pollingAgentTile"));
    const ColorScheme &s = Material::scheme();
    const QString name = nameText();

    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(12, 12, 12, 12);
    h->setSpacing(12);
    h->addWidget(ContactTileCard::badge(ElectionRecords::initialOf(name), s.primary), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new ElidedLabel(name, Material::font(15, 700), s.onSurface);
    title->setObjectName(QStringLiteral("agentName"));
    texts->addWidget(title);
    const std::pair<const char *, QString> lines[] = {
        {"fatherLine", QStringLiteral("পিতার নাম: ") + textOr(m_agent, "fatherName", QString())},
        {"villageLine", QStringLiteral("গ্রাম: ") + textOr(m_agent, "village", QString())},
        {"mobileLine", QStringLiteral("মোবাইল: ") + phoneText()},
    };
    for (const auto &[objectName, text] : lines) {
        auto *line = new ElidedLabel(text, Material::font(13), s.onSurfaceVariant);
        line->setObjectName(QString::fromLatin1(objectName));
        texts->addWidget(line);
    }
    h->addLayout(texts, 1);
    h->addWidget(new IconLabel(QStringLiteral("call"), 24, s.primary), 0, Qt::AlignVCenter);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    const QString phone = phoneText();
    m_card = new ContactTileCard(row, [this, phone, name] {
        Print::guarded("Contact sheet", [&] { showContactOptions(this, phone, name); });
    });
    outer->addWidget(m_card);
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
    return static_cast<ContactTileCard *>(m_card)->overlay();
}
