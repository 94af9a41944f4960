/*
 * Turns one contact's JSON record and a force type into a tappable card with a round badge. The
 * constructor reads the texts through the same accessors that callers can use, picks the badge's
 * look from the force type and hands all of it to buildContactTile, whose result stays in m_card.
 * overlay() later reaches the tap surface through that card.
 */
#include "widget/emergency_contact_list_tile.h"

#include "service/election_service_records.h"
#include "service/global_function.h"
#include "widget/contact_tile_card.h"
#include "widget/material.h"

#include <QPainter>

using ElectionRecords::textOr;

namespace {

// The force badge: a disc of radius 18 with the force's icon in white.
class ForceBadge : public QWidget
{
public:
    explicit ForceBadge(EmergencyContactListTile::ForceLook look) : m_look(std::move(look))
    {
        setObjectName(QStringLiteral("forceBadge"));
        setFixedSize(36, 36);
        // Mouse events pass through the badge, so a press on the disc reaches the widget beneath
        // it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_look.color);
        p.drawEllipse(QRectF(rect()));
        p.setFont(Material::iconFont(20));
        p.setPen(Qt::white);
        // The icon is a name such as "local_police" drawn as text, so it relies on the icon font
        // turning the whole name into one glyph.
        p.drawText(rect(), Qt::AlignCenter, m_look.icon);
    }

private:
    EmergencyContactListTile::ForceLook m_look;
};

} // namespace

EmergencyContactListTile::ForceLook EmergencyContactListTile::forceLook(const QString &forceType)
{
    // Lower-casing lets "RAB" match as well as "rab"; an empty or unknown type falls through to
    // the police look.
    const QString type = forceType.toLower();
    if (type == QLatin1String("rab"))
        return {QStringLiteral("security"), QColor::fromRgba(0xFFF57C00u)};
    if (type == QLatin1String("army"))
        return {QStringLiteral("military_tech"), QColor::fromRgba(0xFF388E3Cu)};
    return {QStringLiteral("local_police"), QColor::fromRgba(0xFF1976D2u)};
}

EmergencyContactListTile::EmergencyContactListTile(nlohmann::json contact, QString forceType, QWidget *parent)
    : QWidget(parent), m_contact(std::move(contact)), m_forceType(std::move(forceType))
{
    setObjectName(QStringLiteral("emergencyContactTile"));
    const QString number = numberText();
    // look() and nameText() read m_contact and m_forceType, which the initialiser list has already
    // filled.
    m_card = buildContactTile(this, new ForceBadge(look()), nameText(), QStringLiteral("contactName"),
                              {
                                  {"rankLine", textOr(m_contact, "rank", QString())},
                                  {"addressLine", addressText()},
                                  {"mobileLine", QStringLiteral("মোবাইল: ") + number},
                              },
                              number);
}

QString EmergencyContactListTile::numberText() const
{
    return banglaToEnglishDigit(textOr(m_contact, "number", QString()));
}

QString EmergencyContactListTile::nameText() const
{
    return textOr(m_contact, "name", QString());
}

QString EmergencyContactListTile::addressText() const
{
    const QString upazila = textOr(m_contact, "upazilla", QString());
    // Upazila "Savar" and district "Dhaka" give "ঠিকানা: Savar, Dhaka"; an empty upazila drops its
    // comma too.
    return QStringLiteral("ঠিকানা: ") + (upazila.isEmpty() ? QString() : upazila + QStringLiteral(", "))
           + textOr(m_contact, "district", QString());
}

InkOverlay *EmergencyContactListTile::overlay() const
{
    // The cast is unchecked, so m_card must stay a ContactTileCard.
    return static_cast<ContactTileCard *>(m_card)->overlay();
}
