#pragma once

// The search controls above the voter list: the search field with the ranked-search
// checkbox, or (in advanced mode) the framed box of six fields with its search button,
// and below either of them the chip that switches between the two. The state lives in
// VoterListSearch; this only shows it and forwards taps.
#include <QWidget>

class ActionButton;
class QCheckBox;
class QLabel;
class ThemeTextField;
class VoterListSearch;
class IconLabel;

class VoterSearchPanel : public QWidget
{
    Q_OBJECT
public:
    explicit VoterSearchPanel(VoterListSearch *search, QWidget *parent = nullptr);

    ThemeTextField *searchField() const { return m_searchField; }
    QCheckBox *fuzzyCheckBox() const { return m_fuzzy; }
    QWidget *fuzzyText() const { return m_fuzzyText; }
    QWidget *simpleBox() const { return m_simple; }
    QWidget *advancedBox() const { return m_advanced; }
    ActionButton *searchButton() const { return m_searchButton; }
    QWidget *modeChip() const { return m_chip; }
    QLabel *modeChipLabel() const { return m_chipLabel; }

private:
    QWidget *buildSimple();
    QWidget *buildAdvanced();
    QWidget *buildToggle();
    void sync();

    VoterListSearch *m_search;
    QWidget *m_simple = nullptr;
    ThemeTextField *m_searchField = nullptr;
    QCheckBox *m_fuzzy = nullptr;
    QWidget *m_fuzzyText = nullptr;
    QWidget *m_advanced = nullptr;
    ActionButton *m_searchButton = nullptr;
    QWidget *m_chip = nullptr;
    QLabel *m_chipLabel = nullptr;
    IconLabel *m_chipArrow = nullptr;
};
