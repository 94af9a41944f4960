#pragma once

// The two card rows of the lists: a menu entry with an icon (MenuListTile) and a row
// with a round avatar text (BasicListTile). Both are cards with the `double` shadow,
// radius 8, wrapped in the tap overlay.
#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>

class Card;
class QLabel;
class ElidedLabel;
class InkOverlay;

// The surface of the list cards.
QColor tileCardBackground();

// The card of a tappable row, laid into `host`: a Card (radius 8, the `double` shadow,
// `background`) holding `content` inside `padding`, under an ink overlay on the card's box
// (not on the room kept for its shadow) that runs `onTap`; `overlay` receives the overlay.
Card *inkCard(QWidget *host, QWidget *content, const QColor &background, const QMargins &padding,
              std::function<void()> onTap, InkOverlay **overlay);

class MenuListTile : public QWidget
{
    Q_OBJECT
public:
    // `icon`: a Material icon by its name ("how_to_vote").
    MenuListTile(const QString &title, const QString &subtitle, const QString &icon, std::optional<QColor> color,
                 std::function<void()> onTap, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    InkOverlay *overlay() const { return m_overlay; }

private:
    QLabel *m_title;
    QLabel *m_subtitle;
    InkOverlay *m_overlay;
};

class BasicListTile : public QWidget
{
    Q_OBJECT
public:
    BasicListTile(const QString &title, const QString &subtitle, const QString &avatarText,
                  std::function<void()> onTap, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    ElidedLabel *subtitleLabel() const { return m_subtitle; }
    QLabel *avatarLabel() const { return m_avatar; }
    InkOverlay *overlay() const { return m_overlay; }

private:
    QLabel *m_title;
    ElidedLabel *m_subtitle;
    QLabel *m_avatar;
    InkOverlay *m_overlay;
};

// A Material icon drawn from the icon font.
class IconLabel : public QWidget
{
    Q_OBJECT
public:
    IconLabel(const QString &name, int size, const QColor &color, QWidget *parent = nullptr);
    void setColor(const QColor &color);
    void setName(const QString &name);
    QString name() const { return m_name; }
    QSize sizeHint() const override { return QSize(m_size, m_size); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_name;
    int m_size;
    QColor m_color;
};
