#pragma once

// One emergency contact: a round badge of the force (police blue, RAB orange, army
// green; any other force as police), the name in bold, the rank, "ঠিকানা: [upazila, ]
// district" and "মোবাইল: <number>" with Bangla digits turned to ASCII, and a call icon.
// A tap anywhere opens the contact sheet for that number.
#include <QColor>
#include <QWidget>
#include <nlohmann/json.hpp>

class InkOverlay;

class EmergencyContactListTile : public QWidget
{
    Q_OBJECT
public:
    struct ForceLook {
        QString icon;
        QColor color;
    };
    // By the force type lower-cased: "police", "rab", "army", anything else police.
    static ForceLook forceLook(const QString &forceType);

    EmergencyContactListTile(nlohmann::json contact, QString forceType, QWidget *parent = nullptr);

    QString numberText() const;  // the number with ASCII digits
    QString nameText() const;
    QString addressText() const;
    ForceLook look() const { return forceLook(m_forceType); }
    InkOverlay *overlay() const;

private:
    nlohmann::json m_contact;
    QString m_forceType;
    QWidget *m_card;
};
