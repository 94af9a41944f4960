#pragma once

// The parts laid over the whole-country map: the selected seat's label (top left), the
// back button (bottom left) and the zoom buttons (bottom right). Each follows
// ProviderWholeCountryMap; an empty one takes no room and lets the pointer through.
#include "widget/hover_tap_widget.h"

#include <QWidget>

class Card;
class QLabel;
class ProviderWholeCountryMap;

// The selected seat's name as its boundary feature has it, over "Constituency".
class WholeCountryConstituencyInfo : public QWidget
{
    Q_OBJECT
public:
    explicit WholeCountryConstituencyInfo(QWidget *parent = nullptr);
    QLabel *nameLabel() const { return m_name; }

private:
    void rebuild();
    ProviderWholeCountryMap &m_state;
    Card *m_card;
    QLabel *m_name;
};

// "Back to All Constituencies", while a seat is selected; a tap resets the map.
class WholeCountryBackButton : public QWidget
{
    Q_OBJECT
public:
    explicit WholeCountryBackButton(QWidget *parent = nullptr);
    QWidget *button() const { return m_button; }

private:
    void rebuild();
    ProviderWholeCountryMap &m_state;
    QWidget *m_button;
};

// Plus and minus: zoom ±1 about the centre, north up.
class WholeCountryZoomControl : public QWidget
{
    Q_OBJECT
public:
    explicit WholeCountryZoomControl(QWidget *parent = nullptr);
    QWidget *plusButton() const { return m_plus; }
    QWidget *minusButton() const { return m_minus; }

    // What the two buttons do (a no-op before the camera exists).
    static void zoomBy(ProviderWholeCountryMap &state, double step);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QWidget *m_plus;
    QWidget *m_minus;
};
