#pragma once

// What the candidate list (AllCandidates) holds and decides, without widgets: the rows
// of the published candidate sheet, the rows the grid shows, the search text and its
// 2-second wait, and the grid's cell geometry.
//
// Loading. Every load downloads and reads the whole sheet (CandidateSheet::load, cells
// as read). A successful load puts one new list in place of both `allCandidates` and
// `filteredCandidates` (the same object) and clears `isLoading`; the search text stays
// and is not applied again. A failed load (no reply, a status other than 200, a body
// that cannot be read, or a text whose header names no card column, such as a page
// served in its place) clears `isLoading` too, keeps both lists as they were, sets
// `loadFailed` and shows one error snack bar while the screen is displayed, so the
// screen never hangs on its spinner. A list made anew whose load fails shows the rows of
// the run's last good load (kept by ProviderElection), so leaving the tab and coming back
// while the sheet cannot be reached loses nothing. Loads may overlap (refresh during a
// load): each carries a generation number and only the latest one writes anything.
//
// Searching. Every change of the search field (text, cursor, selection) restarts one
// 2-second wait; when it ends the text of that moment is searched: an empty text shows
// `allCandidates` itself, any other text the rows in which one of six columns contains
// it, both sides lower-cased without a locale, nothing trimmed or normalised.
#include "platform/delay.h"
#include "service/candidate_sheet.h"
#include "service/text_controller.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

using CandidateRows = std::vector<CandidateRow>;
using CandidateRowList = std::shared_ptr<const CandidateRows>;

// The columns the search reads, in the order they are tried.
inline const std::array<QString, 6> candidateSearchColumns = {
    QStringLiteral("candidateBn"),    QStringLiteral("candidateEn"), QStringLiteral("constituencyBn"),
    QStringLiteral("constituencyEn"), QStringLiteral("party"),       QStringLiteral("partyFullName"),
};

// True when one of the six searched cells of `row` (a missing column counts as empty),
// lower-cased, contains `loweredQuery`.
bool candidateRowMatches(const CandidateRow &row, const QString &loweredQuery);
// The rows of `rows` that match `query` (lower-cased here), in their order.
CandidateRows filterCandidateRows(const CandidateRows &rows, const QString &query);

// The grid of candidate cards: W is the grid's width inside its side padding. Columns
// n = ceil(W / 208), at least 1; each cell (W - 8 (n - 1)) / n wide (not below 0) and
// its width / 0.75 high; 8 between neighbouring cells both ways.
struct CandidateGridGeometry {
    static constexpr double maxCellExtent = 200;
    static constexpr double spacing = 8;
    static constexpr double aspectRatio = 0.75;
    static constexpr double padLeft = 16, padTop = 4, padRight = 16, padBottom = 28;

    int columns = 1;
    double cellWidth = 0;
    double cellHeight = 0;

    static CandidateGridGeometry forWidth(double availableWidth);
    // Cell `index` inside the grid's content box (padding included), for `count` cells.
    QRectF cellRect(int index) const;
    // Height of the whole content (padding included) for `count` cells.
    double contentHeight(int count) const;
};

class AllCandidatesState : public QObject
{
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("সকল প্রার্থী");
    static inline const QString searchLabel = QStringLiteral("খুঁজুন (আসন, প্রার্থী, দল)");
    static inline const QString loadFailedText =
        QStringLiteral("প্রার্থীর তালিকা আনা যায়নি। একটু পরে আবার চেষ্টা করুন।");
    static constexpr std::chrono::milliseconds searchWait{2000};

    // Reads the sheet; tests may put another source in. `receiver` bounds `done`.
    using Loader = std::function<void(QObject *receiver, std::function<void(CandidateSheet::Outcome)> done)>;

    explicit AllCandidatesState(QObject *parent = nullptr);
    ~AllCandidatesState() override;

    // The screen that asks: it gets the failure message while it is displayed.
    void setContext(QObject *context) { m_context = context; }
    void setLoader(Loader loader) { m_loader = std::move(loader); }

    bool isLoading() const { return m_isLoading; }
    // The latest load failed; the lists are those of the last load that succeeded.
    bool loadFailed() const { return m_loadFailed; }
    const CandidateRowList &allCandidates() const { return m_allCandidates; }
    const CandidateRowList &filteredCandidates() const { return m_filteredCandidates; }
    TextController *searchController() const { return m_searchController; }
    bool hasPendingSearch() const { return m_searchTimer->isPending(); }

    // The load of the sheet (first frame and the refresh action).
    void loadCandidates();
    // Every change of the search field: restarts the wait.
    void onSearchChanged();
    // The search itself (the end of the wait).
    void performSearch(const QString &query);

Q_SIGNALS:
    void changed();

private:
    bool m_isLoading = true;
    bool m_loadFailed = false;
    CandidateRowList m_allCandidates;
    CandidateRowList m_filteredCandidates;
    TextController *m_searchController;
    Debounce *m_searchTimer;
    QPointer<QObject> m_context;
    Loader m_loader;
    quint64 m_generation = 0;
};
