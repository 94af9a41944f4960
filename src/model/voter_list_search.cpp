#include "model/voter_list_search.h"

#include "constant/constant.h"
#include "database/voter_database.h"
#include "model/voter_list_texts.h"
#include "platform/delay.h"
#include "service/global_function.h"

#include <QDebug>
#include <algorithm>
#include <exception>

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

VoterListSearch::~VoterListSearch()
{
    m_debounce->cancel();
}

VoterListSearch::VoterSource VoterListSearch::databaseSource(std::shared_ptr<VoterDatabase> database,
                                                             const QString &centerId)
{
    return [database = std::move(database), centerId] {
        QList<VoterModel> voters;
        const std::vector<Voter> rows = database->searchVotersByCenter(centerId);
        voters.reserve(qsizetype(rows.size()));
        for (const Voter &row : rows)
            voters.append(VoterDatabase::voterToModel(row));
        return voters;
    };
}

QList<VoterModel> VoterListSearch::plainMatches(const QList<VoterModel> &voters, const QString &query)
{
    if (query.isEmpty())
        return voters;
    const QString needle = query.toLower();
    auto holds = [&needle](const std::optional<QString> &text) {
        return text && text->toLower().contains(needle);
    };
    QList<VoterModel> result;
    for (const VoterModel &v : voters) {
        if (holds(v.ocrText) || v.voterNo.toLower().contains(needle) || holds(v.name) || holds(v.father)
            || holds(v.mother) || holds(v.serialNo))
            result.append(v);
    }
    return result;
}

QList<VoterModel> VoterListSearch::advancedMatches(const QList<VoterModel> &voters,
                                                   const std::array<QString, advancedFieldCount> &fields)
{
    std::array<QString, advancedFieldCount> wanted;
    for (int i = 0; i < advancedFieldCount; ++i)
        wanted[i] = fields[i].trimmed();
    wanted[serialNo] = banglaToEnglishDigit(wanted[serialNo]);
    wanted[dob] = banglaToEnglishDigit(wanted[dob]);

    auto passes = [](const QString &want, const std::optional<QString> &value) {
        return want.isEmpty() || textOf(value).contains(want, Qt::CaseSensitive);
    };
    QList<VoterModel> result;
    for (const VoterModel &v : voters) {
        if (passes(wanted[serialNo], v.serialNo) && passes(wanted[nameBn], v.nameBn)
            && passes(wanted[fatherBn], v.fatherBn) && passes(wanted[motherBn], v.motherBn)
            && passes(wanted[dob], v.dob) && passes(wanted[address], v.address))
            result.append(v);
    }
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
    m_allVoters.clear();
    m_prepared.reset();
}

bool VoterListSearch::ensureVoters()
{
    if (!m_allVoters.isEmpty())
        return true;
    try {
        m_prepared.reset();
        m_allVoters = m_source ? m_source() : QList<VoterModel>();
        return true;
    } catch (const std::exception &e) {
        qWarning() << "voter list: reading the centre's voters failed:" << e.what();
    } catch (...) {
        qWarning() << "voter list: reading the centre's voters failed";
    }
    return false;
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
    if (!ensureVoters()) {
        if (wasSearching)
            Q_EMIT changed();
        return;
    }

    if (query.isEmpty() || !m_useFuzzySearch) {
        showResult(plainMatches(m_allVoters, query), resetPage, turningPage);
        return;
    }

    m_searching = true;
    if (!m_prepared)
        m_prepared = PreparedCandidates<VoterModel>::prepare(m_allVoters, fuzzySelectors());
    Tansirel<VoterModel>::searchPrepared(m_prepared, query, this, ticket,
                                 [this, resetPage, turningPage](const SearchOutcome<QList<VoterModel>> &outcome) {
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
    if (!ensureVoters()) {
        if (wasSearching)
            Q_EMIT changed();
        return;
    }
    showResult(advancedMatches(m_allVoters, fields), resetPage, turningPage);
}

void VoterListSearch::showResult(const QList<VoterModel> &result, bool resetPage, bool turningPage)
{
    m_filteredCount = int(result.size());
    if (resetPage)
        m_currentPage = 0;
    // A result that shrank since the page was chosen shows its last page.
    m_currentPage = std::clamp(m_currentPage, 0, std::max(0, pageCount() - 1));
    const qsizetype from = qsizetype(m_currentPage) * pageSize;
    m_pageVoters = result.mid(from, pageSize);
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
