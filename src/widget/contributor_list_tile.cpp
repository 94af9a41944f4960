/*
 * Turns a contributor's JSON record into a contact card, leaving out the parts the record has no
 * text for. The constructor stores the record first, because nameText, phoneText and shownText all
 * read from m_contributor, then stacks the main row, the optional address box and the chips in one
 * column. That column becomes the content of a ContactTileCard, whose tap opens the contact sheet.
 * The record is read once, during construction.
 */
#include "widget/contributor_list_tile.h"

#include "service/election_service_records.h"
#include "service/print.h"
#include "service/ui/contact_card.h"
#include "theme/color.h"
#include "widget/contact_tile_card.h"
#include "widget/list_tiles.h"
#include "widget/material.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using ElectionRecords::present;
using ElectionRecords::textForm;

namespace {

// A rounded chip of plain text on a light ground.
QLabel *chip(const QString &text, QRgb ground, const QString &name)
{
    // Alpha 222 of 255 gives black text at about 87 percent opacity.
    auto *label = Material::plainLabel(text, Material::font(12, 500), QColor(0, 0, 0, 222));
    label->setObjectName(name);
    label->setContentsMargins(10, 4, 10, 4);
    label->setAutoFillBackground(false);
    // The name() form drops the alpha byte, so 0xFFE3F2FD becomes #e3f2fd; a translucent ground
    // would come out opaque.
    label->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 8px;").arg(QColor::fromRgba(ground).name()));
    return label;
}

// The value's text when it is shown: present, not null, and not empty.
std::optional<QString> shownText(const nlohmann::json &record, const char *key)
{
    // Two separate cases end in nullopt: a key that present() rejects and a value whose text is
    // empty. Callers can therefore test the result once before adding a row.
    const nlohmann::json *value = present(record, key);
    if (!value)
        return std::nullopt;
    const QString text = textForm(*value);
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

QWidget *ContributorListTile::buildInfoRow(const QString &icon, const QString &text)
{
    auto *line = new QWidget;
    line->setObjectName(QStringLiteral("infoRow"));
    auto *h = new QHBoxLayout(line);
    h->setContentsMargins(0, 0, 0, 4);
    // The bottom margin of 4 belongs to the row, so a detail that is left out takes its gap with
    // it.
    h->setSpacing(6);
    h->addWidget(new IconLabel(icon, 14, QColor::fromRgba(0xFF9E9E9Eu)), 0, Qt::AlignVCenter);
    auto *label = Material::plainLabel(text, Material::font(12), Material::scheme().onSurfaceVariant);
    // Long values wrap instead of being elided, so the row and the card grow in height.
    label->setWordWrap(true);
    h->addWidget(label, 1, Qt::AlignVCenter);
    return line;
}

ContributorListTile::ContributorListTile(nlohmann::json contributor, std::optional<QString> areaName,
                                         std::optional<QString> constituencyName, QWidget *parent)
    : QWidget(parent), m_contributor(std::move(contributor))
{
    setObjectName(QStringLiteral("contributorTile"));
    const ColorScheme &s = Material::scheme();
    // Both texts are taken once here and later copied into the tap handler, so the sheet gets the
    // same name and phone as the card shows.
    const QString name = nameText();
    const QString phone = phoneText();

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto *main = new QHBoxLayout;
    main->setSpacing(12);
    // Top alignment keeps the avatar beside the name when the detail rows make the text column
    // tall.
    main->addWidget(ContactTileCard::badge(ElectionRecords::initialOf(name), QColor::fromRgba(0xFF388E3Cu)), 0,
                    Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new ElidedLabel(name, Material::font(15, 700), s.onSurface);
    title->setObjectName(QStringLiteral("contributorName"));
    texts->addWidget(title);
    // A record without a user name shows the literal text "null", the same fallback nameText uses
    // for the name.
    auto *user = new ElidedLabel(ElectionRecords::textOr(m_contributor, "userName", QStringLiteral("null")),
                                 Material::font(13), s.onSurfaceVariant);
    user->setObjectName(QStringLiteral("userName"));
    texts->addWidget(user);
    texts->addSpacing(2);
    // An empty phone drops both this row and the call icon further down; the two conditions belong
    // together.
    if (!phone.isEmpty())
        texts->addWidget(buildInfoRow(QStringLiteral("phone"), phone));
    if (const auto occupation = shownText(m_contributor, "occupation"))
        texts->addWidget(buildInfoRow(QStringLiteral("work"), *occupation));
    if (const auto dob = shownText(m_contributor, "dob"))
        texts->addWidget(buildInfoRow(QStringLiteral("cake"), *dob));
    main->addLayout(texts, 1);
    if (!phone.isEmpty()) {
        auto *call = new IconLabel(QStringLiteral("call"), 24, ThemeColor::mainColor());
        call->setObjectName(QStringLiteral("callIcon"));
        main->addWidget(call, 0, Qt::AlignVCenter);
    }
    column->addLayout(main);

    if (const auto address = shownText(m_contributor, "address")) {
        auto *box = new QWidget;
        box->setObjectName(QStringLiteral("addressBox"));
        box->setAttribute(Qt::WA_StyledBackground);
        // The id selector limits the background and radius to the box. A bare rule would cascade
        // to the two labels inside it as well.
        box->setStyleSheet(QStringLiteral("#addressBox { background-color: %1; border-radius: 8px; }")
                               .arg(s.surfaceContainerHigh.name()));
        auto *v = new QVBoxLayout(box);
        v->setContentsMargins(10, 8, 10, 8);
        v->setSpacing(2);
        v->addWidget(Material::plainLabel(QStringLiteral("ঠিকানা:"), Material::font(11, 700), QColor::fromRgba(0xFF757575u)));
        auto *text = Material::plainLabel(*address, Material::font(13), s.onSurface);
        text->setObjectName(QStringLiteral("addressText"));
        text->setWordWrap(true);
        v->addWidget(text);
        column->addWidget(box);
    }

    // Layout spacing is zero, so the gap between the chips is the explicit 8 below, and the final
    // stretch keeps them at the left at their natural width.
    auto *chips = new QHBoxLayout;
    chips->setSpacing(0);
    if (areaName && !areaName->isEmpty())
        chips->addWidget(chip(QStringLiteral("এলাকা: ") + *areaName, 0xFFE3F2FD, QStringLiteral("areaChip")));
    chips->addSpacing(8);
    if (constituencyName && !constituencyName->isEmpty())
        chips->addWidget(chip(QStringLiteral("আসন: ") + *constituencyName, 0xFFE8F5E9, QStringLiteral("seatChip")));
    chips->addStretch(1);
    column->addLayout(chips);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The lambda may hold a bare this, because the card becomes a child of the tile through the
    // outer layout and goes away with it.
    m_card = new ContactTileCard(content, [this, phone, name] {
        Print::guarded("Contact sheet", [&] { showContactOptions(this, phone, name); });
    });
    outer->addWidget(m_card);
}

QString ContributorListTile::phoneText() const
{
    return ElectionRecords::textOr(m_contributor, "number", QString());
}

QString ContributorListTile::nameText() const
{
    return ElectionRecords::textOr(m_contributor, "name", QStringLiteral("null"));
}

InkOverlay *ContributorListTile::overlay() const
{
    // The cast relies on the constructor storing a ContactTileCard in m_card; anything else put
    // there would break it.
    return static_cast<ContactTileCard *>(m_card)->overlay();
}
