#pragma once

// One contributor of the election-service tab: a green avatar with the name's initial,
// the name, the user name and (when the record holds them) phone, occupation and date of
// birth lines, a call icon when there is a phone, the address box, and the chips of the
// contributor's area and seat. A tap anywhere opens the contact sheet for the phone.
#include <QWidget>
#include <nlohmann/json.hpp>
#include <optional>

class InkOverlay;

class ContributorListTile : public QWidget
{
    Q_OBJECT
public:
    ContributorListTile(nlohmann::json contributor, std::optional<QString> areaName,
                        std::optional<QString> constituencyName, QWidget *parent = nullptr);

    // "" when "number" is missing or null, else its text form.
    QString phoneText() const;
    // The text form of "name" ("null" when missing or null).
    QString nameText() const;
    InkOverlay *overlay() const;

    // One detail line: a grey icon (14) and the text at size 12, wrapping.
    static QWidget *buildInfoRow(const QString &icon, const QString &text);

private:
    nlohmann::json m_contributor;
    QWidget *m_card;
};
