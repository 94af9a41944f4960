#pragma once

// What the voter list of one centre shows: the three searches (plain substring,
// spelling-tolerant ranked, advanced by six fields), the page of 100 rows, the header
// and pager texts, the 400 ms wait after typing, and the two switches (ranked search,
// advanced search). No widgets: the screen lays out what this holds and redraws on
// `changed`.
//
// Every run of a search takes a new ticket; a ranked or plain run that finishes after a
// newer run has started (more typing, a page turn, the other mode) writes nothing, so
// the page always belongs to the newest request. The plain match, like the ranking, runs
// on a worker thread from FuzzySearchConfig::parallelThreshold rows (a large roll's match
// would hold the screen at every keystroke); its result is kept, so a page turn within
// it, or the same query again, slices the kept rows and matches nothing again.
//
// The rows are kept as a VoterRoll: read once (from a database on a worker thread), with
// the searches' texts prepared, and records made only for the page shown. A search asked
// for while the rows are being read runs once they are in.
#include "model/voter_model.h"
#include "model/voter_roll.h"
#include "service/text_controller.h"
#include "tansirel/search_generation.h"
#include "tansirel/tansirel.h"

#include <QList>
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class Debounce;
class VoterDatabase;

class VoterListSearch : public QObject
{
    Q_OBJECT
public:
    static constexpr int pageSize = 100;

    // The six advanced fields, in the order they are shown.
    enum AdvancedField { serialNo = 0, nameBn, fatherBn, motherBn, dob, address, advancedFieldCount };

    // The centre's rows in stored order, read on the calling thread; may throw (a failing
    // database read).
    using VoterSource = std::function<QList<VoterModel>()>;
    // The same as a roll, read on a worker thread.
    using RollSource = std::function<std::shared_ptr<const VoterRoll>()>;

    explicit VoterListSearch(VoterSource source, QObject *parent = nullptr);
    explicit VoterListSearch(RollSource source, QObject *parent = nullptr);
    ~VoterListSearch() override;

    // The rows of `centerId` in `database`, in serial order (numbers by value, then the
    // rest), read on a worker thread.
    static RollSource databaseSource(std::shared_ptr<VoterDatabase> database, const QString &centerId);

    // ---- the searches ---------------------------------------------------------------

    // The plain search: rows, in order, whose OCR text, voter number, name, father,
    // mother or serial number holds `query` ignoring case. An empty query keeps all.
    static QList<VoterModel> plainMatches(const QList<VoterModel> &voters, const QString &query);
    // The same over a roll, as its row numbers.
    static QList<qsizetype> plainRows(const VoterRoll &roll, const QString &query);
    // The advanced search: rows, in order, passing every non-empty (trimmed) field;
    // exact, case-sensitive substring tests, Bangla digits read as ASCII in the serial
    // number and date of birth.
    static QList<VoterModel> advancedMatches(const QList<VoterModel> &voters,
                                             const std::array<QString, advancedFieldCount> &fields);
    // What the ranked search reads of a voter, in its order; "" for an absent value.
    static const QList<FuzzySelector<VoterModel>> &fuzzySelectors();

    // The plain or ranked search over the search field, then the page. The ranked
    // search ends later, through the event loop.
    void filterVoters(bool resetPage = true);
    // The advanced search over the six fields, then the page.
    void filterVotersAdvanced(bool resetPage = true);

    // ---- the inputs -------------------------------------------------------------------

    TextController *searchField() const { return m_searchField; }
    TextController *advancedField(AdvancedField field) const { return m_advancedFields[field]; }

    bool useFuzzySearch() const { return m_useFuzzySearch; }
    // The checkbox: sets the switch and searches at once.
    void setUseFuzzySearch(bool on);
    // The text beside the checkbox: inverts the switch and searches at once.
    void toggleUseFuzzySearch();

    bool showAdvancedSearch() const { return m_showAdvancedSearch; }
    // Switches between the search field and the advanced fields; clears everything.
    void toggleAdvancedSearch();
    // Clears the search field and the advanced fields and lists every row from page 1.
    void resetSelections();

    // ---- the page ---------------------------------------------------------------------

    // The rows kept (none before the first search, and after clearAllVoters).
    const std::shared_ptr<const VoterRoll> &roll() const { return m_roll; }
    // A forced reload empties the kept rows; the next search reads them again.
    void clearAllVoters();

    const QList<VoterModel> &pageVoters() const { return m_pageVoters; }
    int filteredCount() const { return m_filteredCount; }
    int currentPage() const { return m_currentPage; }
    int pageCount() const { return (m_filteredCount + pageSize - 1) / pageSize; }

    void goToNextPage();
    void goToPreviousPage();
    bool canGoBack() const { return m_currentPage >= 1; }
    bool canGoForward() const { return m_currentPage < pageCount() - 1; }
    bool showsPager() const { return pageCount() > 1; }

    // "দেখানো হচ্ছে 101 - 200 এর 1,250"; empty while the page is empty.
    QString headerText() const;
    // "পৃষ্ঠা 2 এর 13".
    QString pagerText() const;

    // True while a ranked run, a plain match on its worker, or the reading of the rows for
    // a search, is on its way.
    bool isSearching() const { return m_searching; }

    // Runs on the thread of each plain match of a non-empty query once it has matched,
    // before its answer goes back, with the query (tests hold an answer there, or count
    // the matches).
    using PlainMatchHook = std::function<void(const QString &query)>;
    void setPlainMatchHook(PlainMatchHook hook) { m_plainMatchHook = std::move(hook); }

Q_SIGNALS:
    // Anything shown has changed.
    void changed();
    // A page turn has finished: the screen scrolls back up to the search box.
    void pageTurned();
    // A search was refused (the ranked search's query was far too long); the page stays.
    void searchRefused(const QString &message);

private:
    // A search waiting for the rows.
    struct Waiting {
        bool advanced = false;
        bool resetPage = true;
        bool turningPage = false;
    };
    // A plain match on its way to a worker and back.
    struct PlainRun {
        SearchTicket ticket;
        std::shared_ptr<const VoterRoll> roll;
        QString query;
        bool resetPage = true;
        bool turningPage = false;
    };
    // The last plain result: the rows of `roll` that hold `query`.
    struct PlainResult {
        std::shared_ptr<const VoterRoll> roll;
        QString query;
        QList<qsizetype> rows;
    };

    void onSearchChanged();
    // True when the rows are kept; else starts reading them (the search in `waiting`
    // runs when they are in), or, for rows read here, reads them at once.
    bool ensureVoters(const Waiting &waiting);
    void startReading();
    // A search that waits for the rows (or found no rows to search) tells whether it
    // searches now, when that changed.
    void searchingChanged(bool wasSearching);
    void onRollRead(quint64 reading, std::shared_ptr<const VoterRoll> roll, bool failed);
    void runFilterVoters(bool resetPage, bool turningPage);
    void runPlain(const SearchTicket &ticket, const QString &query, bool resetPage, bool turningPage,
                  bool wasSearching);
    // The answer of a worker's match: none when it was given up or failed (`failure`).
    void onPlainMatched(const PlainRun &run, std::optional<QList<qsizetype>> rows, const QString &failure);
    // The kept plain result when it is the one the search field asks for now, else null.
    const PlainResult *keptPlain() const;
    void runFilterVotersAdvanced(bool resetPage, bool turningPage);
    // `rows` are rows of `roll`: a result that lands after the rows were dropped (a forced
    // reload) still makes its page from the rows it was found in.
    void showResult(const VoterRoll &roll, QList<qsizetype> rows, bool resetPage, bool turningPage);
    void turnPage(int step);
    void runActiveSearch(bool resetPage, bool turningPage);

    VoterSource m_source;
    RollSource m_rollSource;
    TextController *m_searchField;
    std::array<TextController *, advancedFieldCount> m_advancedFields{};
    Debounce *m_debounce;
    SearchGeneration m_generation;

    std::shared_ptr<const VoterRoll> m_roll;
    quint64 m_reading = 0;             // the reading of the rows under way (0: none)
    quint64 m_readings = 0;            // counts them; a dropped one's rows are not kept
    std::optional<Waiting> m_waiting;  // the search to run once the rows are in
    std::optional<PlainResult> m_plainResult;
    PlainMatchHook m_plainMatchHook;
    QList<VoterModel> m_pageVoters;
    int m_filteredCount = 0;
    int m_currentPage = 0;
    bool m_useFuzzySearch = false;
    bool m_showAdvancedSearch = false;
    bool m_searching = false;
};
