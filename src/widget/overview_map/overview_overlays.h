#pragma once

// The parts laid over the two overview maps, each following ProviderOverviewMap: the
// breadcrumb (top left), the selection pill (top right), the back button and the country
// card (bottom left, never together), the zoom buttons (bottom right), and on the seat map
// the chosen seat's card (top left) and its top three parties (top right). An empty part
// takes no room and lets the pointer through to the map.
#include "theme/shadow.h"
#include "widget/hover_tap_widget.h"

#include <QFont>
#include <QList>
#include <QMargins>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <vector>

class Card;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class ProviderOverviewMap;
struct PartyStatModel;

// Base of the parts that rebuild at every notification of the state object.
class OverviewOverlay : public QWidget
{
    Q_OBJECT
public:
    explicit OverviewOverlay(QWidget *parent = nullptr);

protected:
    virtual void rebuild() = 0;
    void follow();
    ProviderOverviewMap &m_state;
};

// One entry of the breadcrumb: its text on a rounded box, highlighted while it is the
// current one. Earlier entries take a tap; no entry reacts to the pointer passing over it.
class BreadcrumbEntry : public HoverTapWidget
{
public:
    BreadcrumbEntry(QString text, bool current, std::function<void()> action);
    QString text() const { return m_text; }
    bool isCurrent() const { return m_current; }
    QColor background() const { return m_background; }
    QColor textColour() const;
    // The text colour changes at once; the highlight fades in or out over 200 ms when
    // `animate`, else it takes its final look at once.
    void setCurrent(bool current, bool animate);
    QSize sizeHint() const override;

protected:
    void tapped() override;
    void paintEvent(QPaintEvent *) override;

private:
    QString m_text;
    std::function<void()> m_action;
    bool m_current = false;
    QColor m_background;
    QVariantAnimation m_fade;
};

// "Country" › division › district › upazila; the earlier entries go back to their level.
// The bar changes only when the trail does, and its current entry always shows whole:
// the earlier entries scroll sideways before it, nearest ones in view, while the bar
// keeps clear of the selection pill beside it.
class Map1Breadcrumb : public OverviewOverlay
{
    Q_OBJECT
public:
    explicit Map1Breadcrumb(QWidget *parent = nullptr);
    // The entries in trail order, the current one last.
    const QList<BreadcrumbEntry *> &entries() const { return m_entries; }
    // The sideways scroller of the earlier entries (tests).
    QScrollArea *scroller() const { return m_scroll; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void rebuild() override;
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showTrail(const QStringList &trail);
    int fixedWidth() const;

    QScrollArea *m_scroll;
    QWidget *m_row;
    QHBoxLayout *m_rowLayout;
    QHBoxLayout *m_outer;
    QStringList m_trail;
    QList<BreadcrumbEntry *> m_entries;
    bool m_followEnd = true;  // the scroller shows its end until the user scrolls away
    bool m_scrolling = false; // a scroll of our own
};

// The pill naming the area drilled into, after a location mark on a light green disc.
class Map1SelectionInfo : public OverviewOverlay
{
    Q_OBJECT
public:
    explicit Map1SelectionInfo(QWidget *parent = nullptr);
    QString text() const;
    QLabel *label() const { return m_label; }
    Card *card() const { return m_card; }

protected:
    void rebuild() override;

private:
    QLabel *m_label;
    Card *m_card;
};

class Map1BackButton : public OverviewOverlay
{
    Q_OBJECT
public:
    explicit Map1BackButton(QWidget *parent = nullptr);
    QWidget *button() const { return m_button; }
    QString text() const;

protected:
    void rebuild() override;

private:
    QWidget *m_button = nullptr;
    QWidget *m_buttonCard = nullptr;
    QVBoxLayout *m_column;
};

// A white card of three leading parties under a title: one row each, a swatch in the
// party's colour (looked up by the initial as the tree spells it), the initial in capitals
// and the share.
class Map1PartyStatsCard : public OverviewOverlay
{
    Q_OBJECT
public:
    Card *card() const { return m_card; }
    // "<initial> <share>" per row (tests).
    QStringList lines() const;

protected:
    struct Look {
        QString title;
        int innerWidth = 0; // the rows' width; 0: as wide as the widest line
        QMargins padding;
        std::vector<BoxShadow> shadows;
        int gapUnderTitle = 0;
        int gapBetweenRows = 0;
        qreal swatchRadius = 2;
        QFont nameFont;
        int nameGap = 0;        // between the initial and the share; 0: the share ends the row
        int decimals = 1;
        QFont figureFont;
        QColor figureColour;    // invalid: the party's colour
    };
    Map1PartyStatsCard(const QString &objectName, Look look, QWidget *parent);
    // Shows `parties`; none hides the card.
    void showParties(const QList<PartyStatModel> &parties);

private:
    QWidget *partyRow(const PartyStatModel &party) const;

    Look m_look;
    Card *m_card;
    QVBoxLayout *m_rows;
};

// "সর্বোচ্চ ভোট": the country's three leading parties, at country level only.
class Map1CountryPartyStats : public Map1PartyStatsCard
{
    Q_OBJECT
public:
    explicit Map1CountryPartyStats(QWidget *parent = nullptr);

protected:
    void rebuild() override;
};

class Map1ZoomControl : public QWidget
{
    Q_OBJECT
public:
    explicit Map1ZoomControl(QWidget *parent = nullptr);
    QWidget *plusButton() const { return m_plus; }
    QWidget *minusButton() const { return m_minus; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QWidget *m_plus;
    QWidget *m_minus;
};

// The chosen seat's name over "Constituency".
class Map1ConstituencyInfo : public OverviewOverlay
{
    Q_OBJECT
public:
    explicit Map1ConstituencyInfo(QWidget *parent = nullptr);
    Card *card() const { return m_card; }
    QLabel *nameLabel() const { return m_name; }

protected:
    void rebuild() override;
    void mousePressEvent(QMouseEvent *) override {}  // clicks stay on the card
    void mouseReleaseEvent(QMouseEvent *) override {}

private:
    Card *m_card;
    QLabel *m_name;
};

// "Top 3 Parties" of the chosen seat.
class Map1ConstituencyPartyStats : public Map1PartyStatsCard
{
    Q_OBJECT
public:
    explicit Map1ConstituencyPartyStats(QWidget *parent = nullptr);

protected:
    void rebuild() override;
};
