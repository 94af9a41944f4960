#pragma once

// One candidate on a page of its own, opened from a card of the candidate list: the
// header card (photo with the party badge, name, party line, seat chip) and, for a
// candidate whose row names a seat, the seat result card with the summary of that
// seat's results from ProviderResult. Read-only; the back chevron closes it.
#include "provider/candidate_details_state.h"

#include <QWidget>
#include <optional>

class AppBar;
class QStackedWidget;
class QVBoxLayout;
class ResponsiveListView;

class CandidateDetails : public QWidget
{
    Q_OBJECT
public:
    CandidateDetails(QString candidateBn, QString constituencyBn, QString party, std::optional<QString> constituencyId,
                     QWidget *parent = nullptr);
    ~CandidateDetails() override;

    CandidateDetailsState &state() const { return *m_state; }
    ResponsiveListView *list() const { return m_list; }
    QWidget *resultCard() const { return m_resultCard; }
    // "loading", "none" or "summary" (empty without a result section).
    QString resultState() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The page's use of a wide window: two columns hold the two cards side by side (the
    // spacer gives way), and the header card alone stands in a readable middle column.
    void fitWidth();
    QWidget *headerCard();
    QWidget *resultSection();
    void rebuildResult();
    QWidget *summary();

    CandidateDetailsState *m_state;
    AppBar *m_appBar = nullptr;
    ResponsiveListView *m_list = nullptr;
    QWidget *m_spacer = nullptr;
    QWidget *m_resultCard = nullptr;
    QVBoxLayout *m_resultColumn = nullptr;
    QWidget *m_resultBody = nullptr;
    QString m_resultState;
};
