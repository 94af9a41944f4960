#pragma once

// The card of the election-service rows (polling agents, contributors, emergency
// contacts): radius 8, the `double` shadow, the whole card one tap target.
#include <QWidget>
#include <functional>
#include <vector>

class InkOverlay;

class ContactTileCard : public QWidget
{
    Q_OBJECT
public:
    // `content` is taken over; a tap anywhere on the card runs `onTap`.
    ContactTileCard(QWidget *content, std::function<void()> onTap, QWidget *parent = nullptr);
    InkOverlay *overlay() const { return m_overlay; }

    // A round badge with one bold character, white on `color`.
    static QWidget *badge(const QString &text, const QColor &color, int side = 40);

private:
    InkOverlay *m_overlay;
};

// One grey line under a contact tile's name.
struct ContactTileLine {
    const char *objectName;
    QString text;
};

// Fills `tile` with the card of a polling-agent or emergency-contact row: `badge`, the name
// (object name `nameObject`) over the grey `lines`, and the call icon. A tap on the card
// offers the contact sheet for `phone` and `name`. Returns the card.
ContactTileCard *buildContactTile(QWidget *tile, QWidget *badge, const QString &name, const QString &nameObject,
                                  const std::vector<ContactTileLine> &lines, const QString &phone);
