#pragma once

// The card in the top-right corner of the whole-country map: with no seat selected, the
// alliance mark over the two alliances' country shares; with a seat selected, that seat's
// top three of the 13 ranked parties; with a selected seat that has no result row,
// nothing (the corner lets the pointer through).
#include "model/result_model.h"

#include <QWidget>

class Card;
class QVBoxLayout;
class ProviderWholeCountryMap;

// The two alliances' shares and votes of the country, or an indeterminate bar until the
// country's result is there.
class AllianceSharesPanel : public QWidget
{
    Q_OBJECT
public:
    explicit AllianceSharesPanel(QWidget *parent = nullptr);
    // The texts shown (tests): left share, left votes, right share, right votes.
    QStringList texts() const;

    static qint64 tessaranJotResult(const ResultModel &r);
    static qint64 bnpJotResult(const ResultModel &r);

private:
    void rebuild();
    QVBoxLayout *m_column;
    QWidget *m_content = nullptr;
};

class WholeCountryResult : public QWidget
{
    Q_OBJECT
public:
    enum class Display { Alliance, TopThree, Nothing };

    explicit WholeCountryResult(QWidget *parent = nullptr);
    Display display() const { return m_display; }
    // The rows of the top-three card as "<initial> <votes>" (tests).
    QStringList rowTexts() const;

private:
    void rebuild();

    ProviderWholeCountryMap &m_state;
    QVBoxLayout *m_column;
    QWidget *m_content = nullptr;
    Display m_display = Display::Nothing;
    bool m_built = false;
};
