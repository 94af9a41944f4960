/*
 * Shows the candidate list as a stack of exclusive views chosen from the state object. The state
 * emits a change, rebuild() picks the view and hands a new list to the grid, and the grid gets its
 * cells back through cellAt() by index. Loading starts after the first frame and again from the
 * refresh and retry buttons. The callbacks run inside Print::guarded, which names the action.
 */
#include "view/candidates/all_candidates.h"

#include "provider/after_frame.h"
#include "service/print.h"
#include "view/candidates/candidate_card.h"
#include "view/candidates/candidate_grid.h"
#include "widget/material.h"
#include "widget/no_data.h"
#include "widget/theme_app_bar.h"
#include "widget/theme_text_field.h"

#include <QPainter>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTextEdit>
#include <QLineEdit>
#include <QVBoxLayout>

AllCandidates::AllCandidates(QWidget *parent) : QWidget(parent), m_state(new AllCandidatesState(this))
{
    setObjectName(QStringLiteral("AllCandidates"));
    m_state->setContext(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    ThemeAppBarArgs args;
    args.onRefreshData = [this] { Print::guarded("Candidate refresh", [this] { m_state->loadCandidates(); }); };
    ThemeAppBar::install(this, m_appBar, ThemeAppBar::transparent(this, AllCandidatesState::title, std::move(args)));

    m_body = new QStackedWidget;
    // The views are made once and switched later, so the search text and the grid survive a
    // refresh.
    m_loadingView = NoData::loading(this);
    m_loadingView->setObjectName(QStringLiteral("loadingView"));
    m_emptyView = NoData::empty(this);
    m_emptyView->setObjectName(QStringLiteral("emptyView"));
    m_failedView = NoData::failed(AllCandidatesState::loadFailedText,
                                  [this] { Print::guarded("Candidate retry", [this] { m_state->loadCandidates(); }); });

    m_listing = new QWidget;
    m_listing->setObjectName(QStringLiteral("listing"));
    auto *list = new QVBoxLayout(m_listing);
    list->setContentsMargins(0, 16, 0, 0);
    list->setSpacing(0);
    ThemeTextFieldArgs field;
    field.label = AllCandidatesState::searchLabel;
    field.hideLabel = true;
    // The field edits the controller owned by the state, so the typed text is read there and not
    // from this widget.
    field.controller = m_state->searchController();
    m_search = new ThemeTextField(field);
    m_search->setObjectName(QStringLiteral("candidateSearch"));
    list->addWidget(m_search);
    // A move of the cursor or a new selection restarts the wait as a new text does.
    if (auto *edit = qobject_cast<QTextEdit *>(m_search->editor())) {
        connect(edit, &QTextEdit::cursorPositionChanged, m_state, &AllCandidatesState::onSearchChanged);
        connect(edit, &QTextEdit::selectionChanged, m_state, &AllCandidatesState::onSearchChanged);
    } else if (auto *line = qobject_cast<QLineEdit *>(m_search->editor())) {
        connect(line, &QLineEdit::cursorPositionChanged, m_state, &AllCandidatesState::onSearchChanged);
        connect(line, &QLineEdit::selectionChanged, m_state, &AllCandidatesState::onSearchChanged);
    }
    m_results = new QStackedWidget;
    // The grid holds no rows itself; it knows a count and asks for a cell by index.
    m_grid = new CandidateGrid([this](int index) { return cellAt(index); });
    m_noMatchView = NoData::empty(this);
    m_noMatchView->setObjectName(QStringLiteral("noMatchView"));
    m_results->addWidget(m_grid);
    m_results->addWidget(m_noMatchView);
    list->addWidget(m_results, 1);

    m_body->addWidget(m_loadingView);
    m_body->addWidget(m_emptyView);
    m_body->addWidget(m_failedView);
    m_body->addWidget(m_listing);
    column->addWidget(m_body, 1);

    // Connected before the load is posted, so no change of that load is missed.
    connect(m_state, &AllCandidatesState::changed, this, [this] { Print::guarded("Candidates", [this] { rebuild(); }); });
    // Chooses the right view for the state as it is now, before any change has been signalled.
    rebuild();
    // Passing this page as the context ties the posted load to it.
    AfterFrame::post([this] { Print::guarded("Candidate load", [this] { m_state->loadCandidates(); }); }, this);
}

AllCandidates::~AllCandidates() = default;

QString AllCandidates::bodyState() const
{
    if (m_body->currentWidget() == m_loadingView)
        return QStringLiteral("loading");
    if (m_body->currentWidget() == m_emptyView)
        return QStringLiteral("empty");
    if (m_body->currentWidget() == m_failedView)
        return QStringLiteral("failed");
    // What is left when none of the three message views is current, which includes the case where
    // the search matched nothing.
    return QStringLiteral("listing");
}

void AllCandidates::rebuild()
{
    // The order decides: loading hides everything, then existing rows win over a failure. A
    // refresh that fails with 300 rows still held therefore keeps the listing, and the failure
    // view appears only when there are no rows.
    QWidget *shown = m_state->isLoading()                    ? m_loadingView
                     : !m_state->allCandidates()->empty() ? m_listing
                     : m_state->loadFailed()              ? m_failedView
                                                          : m_emptyView;
    if (m_body->currentWidget() != shown)
        m_body->setCurrentWidget(shown);
    // The grid keeps its old list while hidden and is brought up to date by the next call that
    // shows the listing.
    if (shown != m_listing)
        return;
    const CandidateRowList &rows = m_state->filteredCandidates();
    // Compares the list pointers, not the rows, so an unchanged list leaves the grid and its cells
    // alone. A list edited in place would go unnoticed; a new one is needed to refresh the grid.
    if (rows != m_shown) {
        // Stored before the count is set, because cellAt() reads this list and must not answer
        // from the old one.
        m_shown = rows;
        m_grid->setCount(int(rows->size()));
    }
    QWidget *results = rows->empty() ? m_noMatchView : static_cast<QWidget *>(m_grid);
    if (m_results->currentWidget() != results)
        m_results->setCurrentWidget(results);
}

QWidget *AllCandidates::cellAt(int index)
{
    // Also covers a request made before the first list arrives, when the pointer is still null.
    if (!m_shown || index < 0 || index >= int(m_shown->size()))
        return nullptr;
    const CandidateRow &row = (*m_shown)[std::size_t(index)];
    const auto candidateBn = row.value(u"candidateBn");
    const auto constituencyBn = row.value(u"constituencyBn");
    const auto party = row.value(u"party");
    // A sheet without one of these columns gives every cell a grey box, and no card.
    if (!candidateBn || !constituencyBn || !party)
        return new CandidateCellPlaceholder;
    // The seat id is passed on even when absent; unlike the three texts, it is not needed to draw
    // a card.
    return new CandidateCard(*candidateBn, *constituencyBn, *party, row.value(u"constituencyId"));
}
