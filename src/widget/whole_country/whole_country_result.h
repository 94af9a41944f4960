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

    // Below this map width the alliance card takes its compact form (a small mark beside
    // the shares, one low strip), so that a narrow map stays usable beneath it.
    static constexpr int compactBelow = 560;

    explicit WholeCountryResult(QWidget *parent = nullptr);
    Display display() const { return m_display; }
    bool isCompact() const { return m_compact; }
    // The card shown, if any.
    QWidget *content() const { return m_content; }
    // The rows of the top-three card as "<initial> <votes>" (tests).
    QStringList rowTexts() const;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();

    ProviderWholeCountryMap &m_state;
    QVBoxLayout *m_column;
    QWidget *m_content = nullptr;
    Display m_display = Display::Nothing;
    bool m_built = false;
    bool m_compact = false;
};
