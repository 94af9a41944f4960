#pragma once

// The parts laid over the two overview maps, each following ProviderOverviewMap: the
// breadcrumb (top left), the selection pill (top right), the back button and the country
// card (bottom left, never together), the zoom buttons (bottom right), and on the seat map
// the chosen seat's card (top left) and its top three parties (top right). An empty part
// takes no room and lets the pointer through to the map.
#include "widget/hover_tap_widget.h"

#include <QList>
#include <QWidget>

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

// "Country" › division › district › upazila; the earlier entries go back to their level.
class Map1Breadcrumb : public OverviewOverlay
{
    Q_OBJECT
public:
    explicit Map1Breadcrumb(QWidget *parent = nullptr);
    // The entries' widgets in order (tests).
    QList<QWidget *> entries() const { return m_entries; }
    QSize sizeHint() const override;

protected:
    void rebuild() override;
    void paintEvent(QPaintEvent *) override;

private:
    QScrollArea *m_scroll;
    QWidget *m_row;
    QHBoxLayout *m_rowLayout;
    QList<QWidget *> m_entries;
};

class Map1SelectionInfo : public OverviewOverlay
{
    Q_OBJECT
public:
    explicit Map1SelectionInfo(QWidget *parent = nullptr);
    QString text() const;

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

// A white card of three leading parties under a title: one line each, initial and share
// in the party's colour.
class Map1PartyStatsCard : public OverviewOverlay
{
    Q_OBJECT
public:
    Card *card() const { return m_card; }
    QStringList lines() const;

protected:
    // `width` is the card's inside width; `titleName` the title label's object name.
    Map1PartyStatsCard(const QString &objectName, const QString &title, const QString &titleName, int width,
                       QWidget *parent);
    // Shows `parties` with shares to `decimals` places, or hides the card.
    void showParties(const QList<PartyStatModel> &parties, int decimals, bool visible);

private:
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
