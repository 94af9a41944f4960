#include "model/voter_list_search.h"

#include "constant/constant.h"
#include "database/voter_database.h"
#include "model/voter_list_texts.h"
#include "platform/delay.h"
#include "platform/ui_answer.h"
#include "service/global_function.h"
#include "tansirel/fuzzy_search_config.h"

#include <QDebug>
#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <exception>
#include <numeric>
#include <optional>

namespace {

QString textOf(const std::optional<QString> &value)
{
    return value.value_or(QString());
}

} // namespace

VoterListSearch::VoterListSearch(VoterSource source, QObject *parent)
    : QObject(parent), m_source(std::move(source)), m_searchField(new TextController(this)),
      m_debounce(new Debounce(Constant::duration, [this] { filterVoters(); }, this))
{
    for (TextController *&field : m_advancedFields)
        field = new TextController(this);
    connect(m_searchField, &TextController::textChanged, this, &VoterListSearch::onSearchChanged);
}

VoterListSearch::VoterListSearch(RollSource source, QObject *parent) : VoterListSearch(VoterSource(), parent)
{
    m_rollSource = std::move(source);
}

VoterListSearch::~VoterListSearch()
{
    m_debounce->cancel();
}

VoterListSearch::RollSource VoterListSearch::databaseSource(std::shared_ptr<VoterDatabase> database,
                                                            const QString &centerId)
{
    return [database = std::move(database), centerId] { return VoterRoll::read(*database, centerId); };
}

namespace {

QList<qsizetype> allRows(const VoterRoll &roll)
{
    QList<qsizetype> rows(roll.size());
    std::iota(rows.begin(), rows.end(), qsizetype(0));
    return rows;
}

QList<VoterModel> recordsOf(const VoterRoll &roll, const QList<qsizetype> &rows)
{
    QList<VoterModel> records;
    records.reserve(rows.size());
    for (const qsizetype row : rows)
        records.append(roll.record(row));
    return records;
}

// The plain search over a roll: the rows whose OCR text, voter number, name, father,
// mother or serial number holds `query` ignoring case. Gives up (none) once `goOn` says
// no: a match nobody waits for any more stops early.
template <typename GoOn>
std::optional<QList<qsizetype>> plainRowsWhile(const VoterRoll &roll, const QString &query, GoOn goOn)
{
    if (query.isEmpty())
        return allRows(roll);
    const QString needle = query.toLower();
    // A needle without blanks at its ends is found in a lower-cased text exactly when it
    // is found in that text trimmed: the roll's normalised texts serve, with no copy.
    const bool trimmedServes = needle.trimmed().size() == needle.size();
    QList<qsizetype> rows;
    for (qsizetype row = 0, n = roll.size(); row < n; ++row) {
        if (row % 4096 == 0 && !goOn())
            return std::nullopt;
        for (int field = 0; field < VoterRoll::searchedFieldCount; ++field) {
            const bool found = trimmedServes
                                 ? roll.searchedTextNormalized(row, field).contains(needle)
                                 : roll.searchedText(row, field).toString().toLower().contains(needle);
            if (found) {
                rows.append(row);
                break;
            }
        }
    }
    return rows;
}

QList<qsizetype> advancedRows(const VoterRoll &roll, const std::array<QString, VoterRoll::advancedFieldCount> &fields)
{
    std::array<QString, VoterRoll::advancedFieldCount> wanted;
    for (int i = 0; i < VoterRoll::advancedFieldCount; ++i)
        wanted[i] = fields[i].trimmed();
    wanted[VoterListSearch::serialNo] = banglaToEnglishDigit(wanted[VoterListSearch::serialNo]);
    wanted[VoterListSearch::dob] = banglaToEnglishDigit(wanted[VoterListSearch::dob]);

    QList<qsizetype> rows;
    for (qsizetype row = 0, n = roll.size(); row < n; ++row) {
        bool passes = true;
        for (int field = 0; field < VoterRoll::advancedFieldCount && passes; ++field)
            passes = wanted[field].isEmpty() || roll.advancedText(row, field).contains(wanted[field], Qt::CaseSensitive);
        if (passes)
            rows.append(row);
    }
    return rows;
}

} // namespace

QList<qsizetype> VoterListSearch::plainRows(const VoterRoll &roll, const QString &query)
{
    return *plainRowsWhile(roll, query, [] { return true; });
}

QList<VoterModel> VoterListSearch::plainMatches(const QList<VoterModel> &voters, const QString &query)
{
    const auto roll = VoterRoll::fromRecords(voters);
    QList<VoterModel> result;
    for (const qsizetype row : plainRows(*roll, query))
        result.append(voters[row]);
    return result;
}

QList<VoterModel> VoterListSearch::advancedMatches(const QList<VoterModel> &voters,
                                                   const std::array<QString, advancedFieldCount> &fields)
{
    const auto roll = VoterRoll::fromRecords(voters);
    QList<VoterModel> result;
    for (const qsizetype row : advancedRows(*roll, fields))
        result.append(voters[row]);
    return result;
}

const QList<FuzzySelector<VoterModel>> &VoterListSearch::fuzzySelectors()
{
    static const QList<FuzzySelector<VoterModel>> selectors = {
        [](const VoterModel &v) { return textOf(v.ocrText); },
        [](const VoterModel &v) { return v.voterNo; },
        [](const VoterModel &v) { return textOf(v.name); },
        [](const VoterModel &v) { return textOf(v.father); },
        [](const VoterModel &v) { return textOf(v.mother); },
        [](const VoterModel &v) { return textOf(v.serialNo); },
    };
    return selectors;
}

void VoterListSearch::clearAllVoters()
{
    m_roll.reset();
    m_plainResult.reset();
    if (m_reading) {
        // Rows read before the clearing are stale: the search waiting for them gets new ones.
        m_reading = 0;
        startReading();
    }
}

bool VoterListSearch::ensureVoters(const Waiting &waiting)
{
    if (m_roll)
        return true;
    if (m_rollSource) {
        m_waiting = waiting;
        if (!m_reading)
            startReading();
        return false;
    }
    try {
        m_roll = VoterRoll::fromRecords(m_source ? m_source() : QList<VoterModel>());
        return true;
    } catch (const std::exception &e) {
        qWarning() << "voter list: reading the centre's voters failed:" << e.what();
    } catch (...) {
        qWarning() << "voter list: reading the centre's voters failed";
    }
    return false;
}

void VoterListSearch::startReading()
{
    const quint64 reading = ++m_readings;
    m_reading = reading;
    auto *watcher = new QFutureWatcher<std::shared_ptr<const VoterRoll>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, reading] {
        watcher->deleteLater();
        std::shared_ptr<const VoterRoll> roll;
        bool failed = false;
        try {
            roll = watcher->result();
        } catch (const std::exception &e) {
            qWarning() << "voter list: reading the centre's voters failed:" << e.what();
            failed = true;
        } catch (...) {
            qWarning() << "voter list: reading the centre's voters failed";
            failed = true;
        }
        // Judged before the roll is moved into the call: the order in which a call's
        // arguments are made is the compiler's choice.
        const bool unusable = failed || !roll;
        onRollRead(reading, std::move(roll), unusable);
    });
    watcher->setFuture(QtConcurrent::run([source = m_rollSource] { return source(); }));
}

void VoterListSearch::onRollRead(quint64 reading, std::shared_ptr<const VoterRoll> roll, bool failed)
{
    if (reading != m_reading)
        return; // dropped by clearAllVoters
    m_reading = 0;
    const std::optional<Waiting> waiting = std::exchange(m_waiting, std::nullopt);
    if (failed) {
        // The page stays as it was.
        if (m_searching) {
            m_searching = false;
            Q_EMIT changed();
        }
        return;
    }
    m_roll = std::move(roll);
    if (!waiting)
        return;
    if (waiting->advanced)
        runFilterVotersAdvanced(waiting->resetPage, waiting->turningPage);
    else
        runFilterVoters(waiting->resetPage, waiting->turningPage);
}

void VoterListSearch::searchingChanged(bool wasSearching)
{
    // Still searching while the rows are read; else the read failed and the page stays.
    m_searching = m_reading != 0;
    if (m_searching != wasSearching)
        Q_EMIT changed();
}

void VoterListSearch::filterVoters(bool resetPage)
{
    runFilterVoters(resetPage, false);
}

void VoterListSearch::runFilterVoters(bool resetPage, bool turningPage)
{
    // Whatever this run finds replaces what any earlier run would still deliver.
    const SearchTicket ticket = m_generation.next();
    const bool wasSearching = m_searching;
    m_searching = false;
    const QString query = m_searchField->text().trimmed();
    if (!ensureVoters({false, resetPage, turningPage})) {
        searchingChanged(wasSearching);
        return;
    }

    if (query.isEmpty() || !m_useFuzzySearch) {
        runPlain(ticket, query, resetPage, turningPage, wasSearching);
        return;
    }

    m_searching = true;
    Tansirel<qsizetype>::searchPrepared(m_roll->prepared(), query, this, ticket,
                                        [this, roll = m_roll, resetPage,
                                         turningPage](const SearchOutcome<QList<qsizetype>> &outcome) {
                                            // Only the newest run gets here (the ticket sees to that).
                                            m_searching = false;
                                            if (outcome.failed()) {
                                                qWarning() << "voter list: ranked search refused:" << outcome.error;
                                                Q_EMIT changed();
                                                Q_EMIT searchRefused(outcome.error);
                                                return;
                                            }
                                            showResult(*roll, outcome.results, resetPage, turningPage);
                                        });
    if (!wasSearching)
        Q_EMIT changed();
}

const VoterListSearch::PlainResult *VoterListSearch::keptPlain() const
{
    const QString query = m_searchField->text().trimmed();
    if (!m_roll || !m_plainResult || m_plainResult->roll != m_roll || m_plainResult->query != query)
        return nullptr;
    // The search field asks for the plain search only so.
    return query.isEmpty() || !m_useFuzzySearch ? &*m_plainResult : nullptr;
}

void VoterListSearch::runPlain(const SearchTicket &ticket, const QString &query, bool resetPage, bool turningPage,
                               bool wasSearching)
{
    const std::shared_ptr<const VoterRoll> roll = m_roll;
    // The kept rows never change (the roll does not): the same query finds them again.
    if (const PlainResult *kept = keptPlain()) {
        showResult(*roll, kept->rows, resetPage, turningPage);
        return;
    }
    const PlainMatchHook hook = query.isEmpty() ? PlainMatchHook() : m_plainMatchHook;
    if (query.isEmpty() || roll->size() < FuzzySearchConfig::parallelThreshold) {
        m_plainResult = PlainResult{roll, query, plainRows(*roll, query)};
        if (hook)
            hook(query);
        showResult(*roll, m_plainResult->rows, resetPage, turningPage);
        return;
    }

    m_searching = true;
    const PlainRun run{ticket, roll, query, resetPage, turningPage};
    // The worker only reads the roll, which nobody changes. Its answer is given on this
    // thread, and only while this object is there: only the answer touches `this`.
    QPointer<QObject> asker(this);
    (void)QtConcurrent::run([this, asker, run, hook] {
        std::optional<QList<qsizetype>> rows;
        QString failure;
        try {
            rows = plainRowsWhile(*run.roll, run.query, [&run] { return run.ticket.isCurrent(); });
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        } catch (...) {
            failure = QStringLiteral("unknown failure");
        }
        if (hook)
            hook(run.query);
        UiAnswer::post(asker, [this, run, rows = std::move(rows), failure]() mutable {
            onPlainMatched(run, std::move(rows), failure);
        });
    });
    if (!wasSearching)
        Q_EMIT changed();
}

void VoterListSearch::onPlainMatched(const PlainRun &run, std::optional<QList<qsizetype>> rows, const QString &failure)
{
    // A newer search owns the page: this one writes nothing.
    if (!run.ticket.isCurrent())
        return;
    m_searching = false;
    // Still current, so the match was not given up: no rows means it failed.
    if (!rows) {
        qWarning() << "voter list: the plain search failed:" << failure;
        Q_EMIT changed(); // the page stays as it was
        return;
    }
    if (run.roll == m_roll)
        m_plainResult = PlainResult{run.roll, run.query, *rows};
    showResult(*run.roll, std::move(*rows), run.resetPage, run.turningPage);
}

void VoterListSearch::filterVotersAdvanced(bool resetPage)
{
    runFilterVotersAdvanced(resetPage, false);
}

void VoterListSearch::runFilterVotersAdvanced(bool resetPage, bool turningPage)
{
    m_generation.next();
    const bool wasSearching = m_searching;
    m_searching = false;
    std::array<QString, advancedFieldCount> fields;
    for (int i = 0; i < advancedFieldCount; ++i)
        fields[i] = m_advancedFields[i]->text();
    if (!ensureVoters({true, resetPage, turningPage})) {
        searchingChanged(wasSearching);
        return;
    }
    showResult(*m_roll, advancedRows(*m_roll, fields), resetPage, turningPage);
}

void VoterListSearch::showResult(const VoterRoll &roll, QList<qsizetype> rows, bool resetPage, bool turningPage)
{
    m_filteredCount = int(rows.size());
    if (resetPage)
        m_currentPage = 0;
    // A result that shrank since the page was chosen shows its last page.
    m_currentPage = std::clamp(m_currentPage, 0, std::max(0, pageCount() - 1));
    const qsizetype from = qsizetype(m_currentPage) * pageSize;
    // Records are made for the page shown only.
    m_pageVoters = recordsOf(roll, rows.mid(from, pageSize));
    Q_EMIT changed();
    if (turningPage)
        Q_EMIT pageTurned();
}

void VoterListSearch::onSearchChanged()
{
    m_debounce->restart();
}

void VoterListSearch::setUseFuzzySearch(bool on)
{
    m_useFuzzySearch = on;
    filterVoters();
}

void VoterListSearch::toggleUseFuzzySearch()
{
    setUseFuzzySearch(!m_useFuzzySearch);
}

void VoterListSearch::toggleAdvancedSearch()
{
    m_showAdvancedSearch = !m_showAdvancedSearch;
    Q_EMIT changed();
    resetSelections();
}

void VoterListSearch::resetSelections()
{
    // Clearing a non-empty search field also restarts the wait: one more plain run
    // follows 400 ms later and finds the same rows.
    m_searchField->clear();
    for (TextController *field : m_advancedFields)
        field->clear();
    m_pageVoters.clear();
    m_currentPage = 0;
    Q_EMIT changed();
    runActiveSearch(true, false);
}

void VoterListSearch::goToNextPage()
{
    if (m_currentPage < pageCount() - 1)
        turnPage(+1);
}

void VoterListSearch::goToPreviousPage()
{
    if (m_currentPage > 0)
        turnPage(-1);
}

void VoterListSearch::turnPage(int step)
{
    m_currentPage += step;
    // A kept plain result gives the page at once. Any other search runs again in full
    // (the ranked one included) and then shows the page; the new page number shows meanwhile.
    if (m_showAdvancedSearch || !keptPlain())
        Q_EMIT changed();
    runActiveSearch(false, true);
}

void VoterListSearch::runActiveSearch(bool resetPage, bool turningPage)
{
    if (m_showAdvancedSearch)
        runFilterVotersAdvanced(resetPage, turningPage);
    else
        runFilterVoters(resetPage, turningPage);
}

QString VoterListSearch::headerText() const
{
    if (m_pageVoters.isEmpty())
        return {};
    const qint64 first = qint64(m_currentPage) * pageSize + 1;
    const qint64 last = std::min<qint64>(qint64(m_currentPage) * pageSize + pageSize, m_filteredCount);
    return VoterListTexts::showing + u' ' + QString::number(first) + QStringLiteral(" - ") + QString::number(last)
         + u' ' + VoterListTexts::of + u' ' + currencyDigit(qint64(m_filteredCount));
}

QString VoterListSearch::pagerText() const
{
    return VoterListTexts::page + u' ' + QString::number(m_currentPage + 1) + u' ' + VoterListTexts::of + u' '
         + QString::number(pageCount());
}
