#pragma once

// What the voter list of one centre shows: the three searches (plain substring,
// spelling-tolerant ranked, advanced by six fields), the page of 100 rows, the header
// and pager texts, the 400 ms wait after typing, and the two switches (ranked search,
// advanced search). No widgets: the screen lays out what this holds and redraws on
// `changed`.
//
// Every run of a search takes a new ticket; a ranked run that finishes after a newer
// run has started (more typing, a page turn, the other mode) writes nothing, so the
// page always belongs to the newest request.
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

    // True while a ranked run, or the reading of the rows for a search, is on its way.
    bool isSearching() const { return m_searching; }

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
    void runFilterVotersAdvanced(bool resetPage, bool turningPage);
    void showResult(QList<qsizetype> rows, bool resetPage, bool turningPage);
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
    QList<VoterModel> m_pageVoters;
    int m_filteredCount = 0;
    int m_currentPage = 0;
    bool m_useFuzzySearch = false;
    bool m_showAdvancedSearch = false;
    bool m_searching = false;
};
