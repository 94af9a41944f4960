#pragma once

// One voter in the list: a framed, rounded row with the tap overlay. The circle holds
// the serial number (or the name's initial), then the name, the father's name and the
// date of birth, and at the end the logo of the party the voter is marked for (the
// edit icon when none).
#include "model/voter_model.h"

#include <QWidget>
#include <functional>

class ElidedLabel;
class InkOverlay;
class QLabel;

class VoterListTile : public QWidget
{
    Q_OBJECT
public:
    VoterListTile(const VoterModel &voter, std::function<void()> onTap, QWidget *parent = nullptr);

    qint64 voterId() const { return m_voterId; }
    QLabel *leadingLabel() const { return m_leading; }
    ElidedLabel *titleLabel() const { return m_title; }
    // The party logo, or null when the row shows the edit icon.
    QLabel *partyLogo() const { return m_logo; }
    // The edit icon, or null when the row shows a party logo.
    QWidget *editIcon() const { return m_editIcon; }
    InkOverlay *overlay() const { return m_overlay; }

private:
    qint64 m_voterId = 0;
    QLabel *m_leading = nullptr;
    ElidedLabel *m_title = nullptr;
    QLabel *m_logo = nullptr;
    QWidget *m_editIcon = nullptr;
    InkOverlay *m_overlay = nullptr;
};
