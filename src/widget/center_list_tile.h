#pragma once

// The row of one vote centre: a card with the centre's initial, its name, "সেন্টার নং: "
// with the id in Bangla digits, and on the right the saved mark (a cloud-done icon when
// the centre's voters are kept on this machine) before an arrow. The whole card is
// tappable. Shown by the voter-list chooser and, in the account screens, for stored
// centres and contributor areas.
#include "model/lookup.h"

#include <QWidget>
#include <functional>

class QLabel;
class ElidedLabel;
class IconLabel;
class InkOverlay;

class CenterListTile : public QWidget
{
    Q_OBJECT
public:
    CenterListTile(const Center &center, std::function<void()> onTap, QWidget *parent = nullptr);

    const Center &center() const { return m_center; }
    // Checks again whether the centre's data is saved (also done each time the tile is shown).
    void refreshSavedMark();
    bool isSavedMarkShown() const;

    QLabel *avatarLabel() const { return m_avatar; }
    ElidedLabel *titleLabel() const { return m_title; }
    ElidedLabel *subtitleLabel() const { return m_subtitle; }
    InkOverlay *overlay() const { return m_overlay; }

protected:
    void showEvent(QShowEvent *) override;

private:
    Center m_center;
    QLabel *m_avatar;
    ElidedLabel *m_title;
    ElidedLabel *m_subtitle;
    IconLabel *m_savedMark;
    InkOverlay *m_overlay;
};
