/*
 * Loads a seat's areas, then its contributors, and derives from both the rows, heading and names
 * the tab shows. loadContributors() takes a new generation number, and both reply handlers compare
 * their captured number with m_generation, so an overtaken load stops at its next reply. finish()
 * is the one place where a load ends: it stores or restores rows, sets the flags, reports a
 * failure, informs ServiceWatch and emits changed(). The role filter runs on reading, so
 * m_contributorList also holds records that contributors() leaves out.
 */
#include "provider/contributors_state.h"

#include "api/http.h"
#include "api/service_watch.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "provider/provider_election.h"
#include "service/election_service_records.h"
#include "service/global_function.h"
#include "service/load_failure.h"
#include "service/local_save.h"
#include "service/print.h"

#include <QSet>
#include <algorithm>

using ElectionRecords::textForm;

namespace {

QString areaNameOf(const nlohmann::json &area)
{
    // A missing and a null name both come back empty, which is what distinctSortedAreas() drops.
    const auto it = area.find("areaName");
    return it == area.end() || it->is_null() ? QString() : textForm(*it);
}

std::optional<QString> lookUp(const nlohmann::json &areas, const char *key, const QString &wanted, const char *answer)
{
    // An empty text is refused at once, so it can't match an area whose own key is empty.
    if (wanted.isEmpty())
        return std::nullopt;
    try {
        for (const auto &area : areas) {
            const auto it = area.find(key);
            if (it == area.end() || textForm(*it) != wanted)
                continue;
            // The first area with a matching key settles the answer: when its name is missing or
            // null the result is none, even if a later area with the same key has one.
            const auto name = area.find(answer);
            if (name == area.end() || name->is_null())
                return std::nullopt;
            return textForm(*name);
        }
    } catch (const std::exception &) {
        // No name, and nothing to report.
    }
    return std::nullopt;
}

} // namespace

ContributorsState::ContributorsState(QObject *parent) : QObject(parent) {}

nlohmann::json ContributorsState::distinctSortedAreas(const nlohmann::json &reply)
{
    nlohmann::json out = nlohmann::json::array();
    QSet<QString> seen;
    // Each name is kept beside its record so the sort needn't read it out of the JSON again. Areas
    // named "B", "A", "B" come out as "A", "B", with the record of the first "B".
    std::vector<std::pair<QString, nlohmann::json>> kept;
    for (const auto &item : reply) {
        if (!item.is_object())
            continue;
        const QString name = areaNameOf(item);
        if (name.isEmpty() || seen.contains(name))
            continue;
        seen.insert(name);
        kept.emplace_back(name, item);
    }
    // UTF-16 code units, no locale: QString's own order.
    std::sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (auto &[name, item] : kept)
        out.push_back(std::move(item));
    return out;
}

bool ContributorsState::hasRole(const nlohmann::json &record)
{
    if (!record.is_object())
        return false;
    for (const char *key : {"masterCon", "areaCon", "constituencyCon"}) {
        const auto it = record.find(key);
        // The type is tested before get<bool>(), which throws on other types. A text "true" or a
        // number 1 therefore gives no role.
        if (it != record.end() && it->is_boolean() && it->get<bool>())
            return true;
    }
    return false;
}

nlohmann::json ContributorsState::contributors() const
{
    // Builds a fresh copy at each call. heading() counts this same filtered list, so its number
    // agrees with the rows shown and can be lower than the size of contributorList().
    nlohmann::json out = nlohmann::json::array();
    for (const auto &record : m_contributorList)
        if (hasRole(record))
            out.push_back(record);
    return out;
}

QString ContributorsState::heading() const
{
    return QStringLiteral("কন্ট্রিবিউটর (") + englishToBanglaDigit(QString::number(contributors().size()))
           + QStringLiteral(")");
}

std::optional<QString> ContributorsState::getAreaNameByAreaCode(const QString &areaCode) const
{
    return lookUp(m_areas, "areaCode", areaCode, "areaName");
}

std::optional<QString> ContributorsState::getConstituencyNameByConstituencyCode(const QString &id) const
{
    return lookUp(m_areas, "constituencyId", id, "constituencyName");
}

std::optional<nlohmann::json> ContributorsState::contributorListOf(const nlohmann::json &reply)
{
    return ElectionRecords::listIn(reply, {"data", "users"});
}

void ContributorsState::loadContributors()
{
    // Raising the number makes the handlers of earlier loads return without writing, whichever
    // order the replies arrive in.
    const quint64 generation = ++m_generation;
    const ProviderAuth &auth = AppRoot::read<ProviderAuth>();
    const qint64 seat = auth.constituencyId();
    // User and seat are noted when the load starts, so finish() files the rows under the pair they
    // were requested for, even if the sign-in changes before the reply.
    m_user = auth.userId();
    m_seat = seat;
    // This load is the one that waits for the service, should it fail.
    ServiceWatch::cancelRetry(this);
    Http::getWithStatus(m_context, areaPathPrefix + QString::number(seat), this,
                        [this, generation, seat](Http::Response response) {
                            if (generation != m_generation)
                                return;
                            // Only a list replaces m_areas. Anything else leaves the earlier areas
                            // in place and goes on as areasFailed.
                            const bool areasOk = response.value && response.value->is_array();
                            if (areasOk)
                                m_areas = distinctSortedAreas(*response.value);
                            else
                                Print::debug(QStringLiteral("Contributors: the area reply (status %1) holds no area list")
                                                 .arg(response.status));
                            // Whatever became of the areas, even no answer at all: the contributors
                            // are asked for; only they decide whether the load failed.
                            postContributors(generation, seat, !areasOk, response.reported);
                        });
}

void ContributorsState::postContributors(quint64 generation, qint64 seat, bool areasFailed, bool told)
{
    const std::optional<QString> token = LocalSave::get(QStringLiteral("accessToken"));
    // Without a stored token the body still has the "token" key, holding a JSON null.
    const nlohmann::json body = {{"token", token ? nlohmann::json(token->toStdString()) : nlohmann::json(nullptr)}};
    Http::postWithStatus(m_context, listPathPrefix + QString::number(seat), body, this,
                         [this, generation, areasFailed, told](Http::Response response) {
                             // Checked a second time because a new load may have begun between the
                             // area reply and this one.
                             if (generation != m_generation)
                                 return;
                             std::optional<nlohmann::json> list;
                             // `list` stays empty for any other status, a missing value or a reply
                             // of the wrong shape, and finish() treats all of these as one
                             // failure.
                             if ((response.status == 200 || response.status == 201) && response.value)
                                 list = contributorListOf(*response.value);
                             if (!list)
                                 Print::debug(QStringLiteral("Error loading contributors: the reply (status %1) holds no "
                                                             "contributor list")
                                                  .arg(response.status));
                             // True when either request has already been reported to the user, so
                             // finish() can pass it on and one load doesn't complain twice.
                             finish(list, areasFailed, told || response.reported);
                         });
}

void ContributorsState::finish(const std::optional<nlohmann::json> &list, bool areasFailed, bool told)
{
    ProviderElection *election = ProviderElection::ifRegistered();
    if (list) {
        m_contributorList = *list;
        // Rows and areas are filed together. After a failed area request, m_areas here is still
        // the older list, or empty if none was ever loaded.
        if (election)
            election->keep(ProviderElection::List::contributors, m_user, m_seat, {m_contributorList, m_areas});
    } else if (m_contributorList.empty() && election) {
        // Nothing of our own to keep on screen: the rows this tab showed on an earlier visit.
        if (const auto *kept = election->kept(ProviderElection::List::contributors, m_user, m_seat)) {
            m_contributorList = kept->rows;
            // Areas brought by this visit take precedence over the kept ones, so a load where only
            // the contributors failed still shows the newer names.
            if (m_areas.empty())
                m_areas = kept->areas;
        }
    }
    // Missing areas alone don't set the flag: they get their own message below, and ServiceWatch
    // is then told that the load succeeded.
    m_loadFailed = !list;
    m_isLoading = false;
    if (!list)
        LoadFailure::report(m_context, told);
    else if (areasFailed)
        LoadFailure::report(m_context, told, areaFailedText);
    // The callback runs the whole load again, areas included, under a new generation number.
    ServiceWatch::afterLoad(this, m_loadFailed, [this] { loadContributors(); });
    Q_EMIT changed();
}
