/*
 * Loads the candidate rows, narrows them by the search text and works out the card grid's
 * measurements. A load replaces the full and the filtered list together, while a search replaces
 * only the filtered one, and both end by emitting changed so that a view can read the lists again.
 * Replies are matched to their load by generation number, and the search text is read when the
 * wait ends.
 */
#include "provider/all_candidates_state.h"

#include "provider/provider_election.h"
#include "service/alert_message.h"
#include "service/navigation.h"
#include "service/print.h"

#include <algorithm>
#include <cmath>

bool candidateRowMatches(const CandidateRow &row, const QString &loweredQuery)
{
    // All six cells are lowered before the first test, as the search is described; the
    // cost is the same either way for the short texts of the sheet.
    std::array<QString, std::tuple_size_v<std::decay_t<decltype(candidateSearchColumns)>>> cells;
    for (std::size_t i = 0; i < cells.size(); ++i)
        cells[i] = row.text(candidateSearchColumns[i]).toLower();
    // An empty query is contained in every cell, so it matches every row.
    for (const QString &cell : cells)
        if (cell.contains(loweredQuery))
            return true;
    return false;
}

CandidateRows filterCandidateRows(const CandidateRows &rows, const QString &query)
{
    const QString lowered = query.toLower();
    CandidateRows out;
    for (const CandidateRow &row : rows)
        if (candidateRowMatches(row, lowered))
            out.push_back(row);
    return out;
}

CandidateGridGeometry CandidateGridGeometry::forWidth(double availableWidth)
{
    CandidateGridGeometry g;
    const double w = std::max(0.0, availableWidth);
    // A width of 400 gives ceil(400 / 208) = 2 columns, each (400 - 8) / 2 = 196 wide. A width of
    // 0 still gives one column, which keeps the divisions here and in cellRect valid.
    g.columns = std::max(1, int(std::ceil(w / (maxCellExtent + spacing))));
    g.cellWidth = std::max(0.0, (w - spacing * (g.columns - 1)) / g.columns);
    g.cellHeight = g.cellWidth / aspectRatio;
    return g;
}

QRectF CandidateGridGeometry::cellRect(int index) const
{
    // Cells fill row by row: with 2 columns, index 3 lands in row 1, column 1.
    const int row = index / columns;
    const int column = index % columns;
    return QRectF(padLeft + column * (cellWidth + spacing), padTop + row * (cellHeight + spacing), cellWidth,
                  cellHeight);
}

double CandidateGridGeometry::contentHeight(int count) const
{
    // Rounds up so a part-filled row counts: 5 cells in 2 columns make 3 rows with 2 gaps. No
    // cells leave just the padding.
    const int rows = count <= 0 ? 0 : (count + columns - 1) / columns;
    return padTop + padBottom + (rows > 0 ? rows * cellHeight + (rows - 1) * spacing : 0);
}

AllCandidatesState::AllCandidatesState(QObject *parent)
    : QObject(parent)
    , m_allCandidates(std::make_shared<const CandidateRows>())
    , m_filteredCandidates(std::make_shared<const CandidateRows>())
    , m_searchController(new TextController(this))
    , m_searchTimer(new Debounce(searchWait, [this] { performSearch(m_searchController->text()); }, this))
{
    m_loader = [](QObject *receiver, std::function<void(CandidateSheet::Outcome)> done) {
        CandidateSheet::load(CandidateSheet::Cells::AsRead, receiver, std::move(done));
    };
    connect(m_searchController, &TextController::textChanged, this, [this] { onSearchChanged(); });
}

AllCandidatesState::~AllCandidatesState()
{
    m_searchTimer->cancel();
}

void AllCandidatesState::loadCandidates()
{
    // If a refresh starts load 2 while load 1 is running, the reply to load 1 returns early and
    // leaves isLoading set for load 2.
    const quint64 generation = ++m_generation;
    m_isLoading = true;
    Q_EMIT changed();
    m_loader(this, [this, generation](CandidateSheet::Outcome outcome) {
        if (generation != m_generation)
            return; // a newer load (refresh) decides what is shown
        if (outcome.sheet && !outcome.sheet->namesACardColumn()) {
            outcome.error = QStringLiteral("The reply is not the candidate sheet; its header is: ")
                            + outcome.sheet->header.mid(0, 8).join(QLatin1Char(',')).left(200);
            // Dropping the sheet turns a wrong header into an ordinary failure, so the code below
            // only has to test whether a sheet is left.
            outcome.sheet.reset();
        }
        m_loadFailed = !outcome.sheet;
        ProviderElection *kept = ProviderElection::ifRegistered();
        if (outcome.sheet) {
            auto rows = std::make_shared<const CandidateRows>(std::move(outcome.sheet->rows));
            m_allCandidates = rows;
            m_filteredCandidates = rows;
            if (kept)
                kept->keepCandidates(rows);
        } else {
            // A list made anew (the tab left and opened again) shows the rows this run
            // has already seen rather than an empty page.
            if (m_allCandidates->empty() && kept && kept->keptCandidates()) {
                // Only an empty list is refilled, so a failed refresh never replaces rows already
                // held here.
                m_allCandidates = kept->keptCandidates();
                m_filteredCandidates = m_allCandidates;
            }
            // The reason is for the log; the worker reads a plain sentence.
            Print::throttled(QStringLiteral("Candidate sheet not loaded: ") + outcome.error);
            if (isDisplayed(m_context))
                SnackBarMessage::error(m_context, loadFailedText, true);
        }
        m_isLoading = false;
        Q_EMIT changed();
    });
}

void AllCandidatesState::onSearchChanged()
{
    // The text is not captured here, so edits made during the wait are included in the search.
    m_searchTimer->restart();
}

void AllCandidatesState::performSearch(const QString &query)
{
    if (query.isEmpty()) {
        m_filteredCandidates = m_allCandidates;
    } else {
        // Filters the full list, not the last result, so shortening the query brings rows back.
        m_filteredCandidates = std::make_shared<const CandidateRows>(filterCandidateRows(*m_allCandidates, query));
    }
    Q_EMIT changed();
}
