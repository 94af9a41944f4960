#include "provider/contributors_state.h"

#include "api/http.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "service/election_service_records.h"
#include "service/global_function.h"
#include "service/local_save.h"
#include "service/print.h"

#include <QSet>
#include <algorithm>

using ElectionRecords::textForm;

namespace {

QString areaNameOf(const nlohmann::json &area)
{
    const auto it = area.find("areaName");
    return it == area.end() || it->is_null() ? QString() : textForm(*it);
}

std::optional<QString> lookUp(const nlohmann::json &areas, const char *key, const QString &wanted, const char *answer)
{
    if (wanted.isEmpty())
        return std::nullopt;
    try {
        for (const auto &area : areas) {
            const auto it = area.find(key);
            if (it == area.end() || textForm(*it) != wanted)
                continue;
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
        if (it != record.end() && it->is_boolean() && it->get<bool>())
            return true;
    }
    return false;
}

nlohmann::json ContributorsState::contributors() const
{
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

void ContributorsState::loadContributors()
{
    const quint64 generation = ++m_generation;
    const qint64 seat = AppRoot::read<ProviderAuth>().constituencyId();
    Http::get(m_context, areaPathPrefix + QString::number(seat), this, [this, generation, seat](Http::Reply reply) {
        if (generation != m_generation)
            return;
        if (reply && reply->is_array())
            m_areas = distinctSortedAreas(*reply);
        postContributors(generation, seat);
    });
}

void ContributorsState::postContributors(quint64 generation, qint64 seat)
{
    const std::optional<QString> token = LocalSave::get(QStringLiteral("accessToken"));
    const nlohmann::json body = {{"token", token ? nlohmann::json(token->toStdString()) : nlohmann::json(nullptr)}};
    Http::post(m_context, listPathPrefix + QString::number(seat), body, this, [this, generation](Http::Reply reply) {
        if (generation != m_generation)
            return;
        if (!reply) {
            finish(generation, std::nullopt);
            return;
        }
        const nlohmann::json &r = *reply;
        const nlohmann::json *list = nullptr;
        const nlohmann::json empty = nlohmann::json::array();
        if (r.is_array()) {
            list = &r;
        } else if (r.is_object()) {
            const auto data = r.find("data");
            const auto users = r.find("users");
            if (data != r.end() && !data->is_null())
                list = &*data;
            else if (users != r.end() && !users->is_null())
                list = &*users;
            else
                list = &empty;
        }
        if (!list || !list->is_array()) {
            Print::debug(QStringLiteral("Error loading contributors: the reply holds no contributor list"));
            finish(generation, std::nullopt);
            return;
        }
        finish(generation, *list);
    });
}

void ContributorsState::finish(quint64 generation, const std::optional<nlohmann::json> &list)
{
    if (generation != m_generation)
        return;
    if (list)
        m_contributorList = *list;
    m_isLoading = false;
    Q_EMIT changed();
}
