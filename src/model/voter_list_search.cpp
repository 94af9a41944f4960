#include "model/voter_list_search.h"

#include "constant/constant.h"
#include "database/voter_database.h"
#include "model/voter_list_texts.h"
#include "platform/delay.h"
#include "service/global_function.h"

#include <QDebug>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <exception>
#include <numeric>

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
// mother or serial number holds `query` ignoring case.
QList<qsizetype> plainRows(const VoterRoll &roll, const QString &query)
{
    if (query.isEmpty())
        return allRows(roll);
    const QString needle = query.toLower();
    // A needle without blanks at its ends is found in a lower-cased text exactly when it
    // is found in that text trimmed: the roll's normalised texts serve, with no copy.
    const bool trimmedServes = needle.trimmed().size() == needle.size();
    QList<qsizetype> rows;
    for (qsizetype row = 0, n = roll.size(); row < n; ++row) {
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
        showResult(plainRows(*m_roll, query), resetPage, turningPage);
        return;
    }

    m_searching = true;
    Tansirel<qsizetype>::searchPrepared(m_roll->prepared(), query, this, ticket,
                                        [this, resetPage, turningPage](const SearchOutcome<QList<qsizetype>> &outcome) {
                                            // Only the newest run gets here (the ticket sees to that).
                                            m_searching = false;
                                            if (outcome.failed()) {
                                                qWarning() << "voter list: ranked search refused:" << outcome.error;
                                                Q_EMIT changed();
                                                Q_EMIT searchRefused(outcome.error);
                                                return;
                                            }
                                            showResult(outcome.results, resetPage, turningPage);
                                        });
    if (!wasSearching)
        Q_EMIT changed();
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
    showResult(advancedRows(*m_roll, fields), resetPage, turningPage);
}

void VoterListSearch::showResult(QList<qsizetype> rows, bool resetPage, bool turningPage)
{
    m_filteredCount = int(rows.size());
    if (resetPage)
        m_currentPage = 0;
    // A result that shrank since the page was chosen shows its last page.
    m_currentPage = std::clamp(m_currentPage, 0, std::max(0, pageCount() - 1));
    const qsizetype from = qsizetype(m_currentPage) * pageSize;
    // Records are made for the page shown only.
    m_pageVoters = recordsOf(*m_roll, rows.mid(from, pageSize));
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
    Q_EMIT changed();
    // The whole search runs again (the ranked one included) and then shows the page.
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
