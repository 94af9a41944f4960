#pragma once

// Picks a party from the party table: the label "রাজনৈতিক দল" over a row of 47 tiles
// (logo and Bangla name) that scrolls sideways. The selected tile is the table row the
// caller passes, by identity (an equal copy of a row selects nothing). Tapping a tile
// calls onPartySelected with that row; the caller stores it and calls setSelectedParty.
#include <QWidget>
#include <functional>
#include <nlohmann/json.hpp>

class QLabel;
class QScrollArea;
class QVariantAnimation;
class InkOverlay;

class PartyTile : public QWidget
{
    Q_OBJECT
public:
    static constexpr int tileWidth = 84;
    static constexpr int tileHeight = 120;

    PartyTile(const nlohmann::ordered_json &row, QWidget *parent = nullptr);

    const nlohmann::ordered_json &row() const { return *m_row; }
    QString name() const { return m_name; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected, bool animate);
    InkOverlay *overlay() const { return m_overlay; }
    QRect tileRect() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void tapped(const nlohmann::ordered_json *row);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    const nlohmann::ordered_json *m_row;
    QString m_name;
    QImage m_logo;
    bool m_selected = false;
    qreal m_look = 0; // 0 plain .. 1 selected
    QVariantAnimation *m_anim;
    InkOverlay *m_overlay;
};

class PartyChoiceButton : public QWidget
{
    Q_OBJECT
public:
    using Row = nlohmann::ordered_json;

    PartyChoiceButton(const Row *selectedParty, std::function<void(const Row &)> onPartySelected,
                      QWidget *parent = nullptr);

    const Row *selectedParty() const { return m_selected; }
    void setSelectedParty(const Row *row);
    QList<PartyTile *> tiles() const { return m_tiles; }
    QScrollArea *scroller() const { return m_scroll; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply(bool animate);

    const Row *m_selected;
    std::function<void(const Row &)> m_onPartySelected;
    QList<PartyTile *> m_tiles;
    QScrollArea *m_scroll;
};
