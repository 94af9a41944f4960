/*
 * Turns a candidate's party and seat into display texts and loads the seat's result once for the
 * screen. The constructor starts the load when it is given a seat id; the reply handler copies the
 * result out of ProviderResult, clears the loading flag and emits changed(). The lookup functions
 * and CandidateSeatSummary::of() work only on what they are passed and on the party table, so they
 * need no finished load, just a result to read.
 */
#include "provider/candidate_details_state.h"

#include "data/political_parties.h"
#include "provider/app_root.h"
#include "provider/provider_result.h"
#include "service/global_function.h"
#include "service/print.h"

qint64 getPartyVoteCount(const ResultModel &result, const QString &party)
{
    // Every count of the record has its party: a candidate of any of the 47 parties
    // gets that party's votes, not only the first fifteen.
    const int position = resultPartyCountPosition(party.toUpper());
    // The sign is tested before the cast: a negative position turned into std::size_t would become
    // a huge index.
    return position < 0 ? 0 : result.partyCount(std::size_t(position));
}

QString getPartyFullName(const QString &party)
{
    try {
        const QString wanted = party.toUpper();
        for (const auto &row : politicalPartiesList()) {
            const auto initial = row.find("initial");
            if (initial == row.end() || !initial->is_string())
                continue;
            if (QString::fromStdString(initial->get<std::string>()).toUpper() != wanted)
                continue;
            // The first row with the wanted initial decides. If its full name is missing, not a
            // text or empty, the search ends with `party` as written and later rows are not tried.
            const auto fullName = row.find("full_name");
            if (fullName != row.end() && fullName->is_string()) {
                const QString text = QString::fromStdString(fullName->get<std::string>());
                if (!text.isEmpty())
                    return text;
            }
            return party;
        }
    } catch (const std::exception &) {
        // The party text itself stands.
    }
    return party;
}

CandidateSeatSummary CandidateSeatSummary::of(const ResultModel &result, const QString &party)
{
    CandidateSeatSummary s;
    const qint64 votes = getPartyVoteCount(result, party);
    const qint64 cast = result.castingNum;
    // No votes cast, or a negative count, gives 0 instead of a division by zero. Both counts
    // become double first, so 250 of 1000 gives 25.0, shown as 25.00% in Bangla digits, with a
    // progress of 0.25.
    const double share = cast <= 0 ? 0.0 : double(votes) / double(cast) * 100.0;
    s.votesLabel = party + QStringLiteral(" এর ভোট");
    s.votesText = englishToBanglaDigit(currencyDigit(votes));
    s.shareText = englishToBanglaDigit(QString::number(share, 'f', 2)) + QStringLiteral("%");
    s.castText = englishToBanglaDigit(currencyDigit(cast));
    s.centersText = englishToBanglaDigit(QString::number(result.totalCenter.value_or(0)));
    s.submittedText = englishToBanglaDigit(QString::number(result.totalSubmitted.value_or(0)));
    s.progress = share / 100.0;
    return s;
}

CandidateDetailsState::CandidateDetailsState(QString candidateBn, QString constituencyBn, QString party,
                                             std::optional<QString> constituencyId, QObject *context, QObject *parent)
    : QObject(parent)
    , m_candidateBn(std::move(candidateBn))
    , m_constituencyBn(std::move(constituencyBn))
    , m_party(std::move(party))
    , m_constituencyId(std::move(constituencyId))
    , m_context(context)
{
    if (m_constituencyId)
        loadConstituencyResults();
}

void CandidateDetailsState::loadConstituencyResults()
{
    m_isLoading = true;
    Q_EMIT changed();
    try {
        ProviderResult &results = AppRoot::read<ProviderResult>();
        // The completion is bound to the screen (the context): once it has gone nothing
        // here runs; ProviderResult keeps the reply all the same.
        QPointer<CandidateDetailsState> self(this);
        results.loadAllResultDataOfConstituency(
            m_context, *m_constituencyId, [self, &results](const ResultLoadOutcome &outcome) {
                if (!self)
                    return;
                // An outcome with neither an error nor a result leaves m_constituencyResult empty.
                // The flag below is cleared on every path, or the loading text would stay.
                if (outcome.error)
                    Print::throttled(failureLogPrefix + *outcome.error);
                else if (outcome.ok() && results.constituencyResult())
                    self->m_constituencyResult = results.constituencyResult();
                self->m_isLoading = false;
                Q_EMIT self->changed();
            });
    } catch (const std::exception &e) {
        // An exception thrown while starting the load ends the loading state here, since no reply
        // may come to do it.
        Print::throttled(failureLogPrefix + QString::fromUtf8(e.what()));
        m_isLoading = false;
        Q_EMIT changed();
    }
}
