#pragma once

// One voter in the list: a framed, rounded row with the tap overlay. The circle holds
// the serial number (or the name's initial), then the name, the father's name and the
// date of birth, and at the end the logo of the party the voter is marked for (the
// edit icon when none).
//
// A tile can be given another voter: the list keeps its tiles from page to page and
// only changes what they show (making and dropping a page of them held the screen).
#include "model/voter_model.h"

#include <QWidget>
#include <functional>

class ElidedLabel;
class IconLabel;
class InkOverlay;
class QHBoxLayout;
class QLabel;

class VoterListTile : public QWidget
{
    Q_OBJECT
public:
    VoterListTile(const VoterModel &voter, std::function<void()> onTap, QWidget *parent = nullptr);

    // Shows `voter` instead; a tap runs `onTap` from now on.
    void setVoter(const VoterModel &voter, std::function<void()> onTap);

    qint64 voterId() const { return m_voterId; }
    QLabel *leadingLabel() const { return m_leading; }
    ElidedLabel *titleLabel() const { return m_title; }
    // The party logo, or null when the row shows the edit icon.
    QLabel *partyLogo() const { return m_showsLogo ? m_logo : nullptr; }
    // The edit icon, or null when the row shows a party logo.
    QWidget *editIcon() const;
    InkOverlay *overlay() const { return m_overlay; }

private:
    qint64 m_voterId = 0;
    QHBoxLayout *m_row = nullptr; // the card's row: circle, texts, logo or icon
    QLabel *m_leading = nullptr;
    ElidedLabel *m_title = nullptr;
    ElidedLabel *m_father = nullptr;
    ElidedLabel *m_dob = nullptr;
    QLabel *m_logo = nullptr;
    IconLabel *m_editIcon = nullptr;
    bool m_showsLogo = false;
    InkOverlay *m_overlay = nullptr;
};
