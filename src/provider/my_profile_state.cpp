/*
 * Turns session values into the profile's texts and rows, and takes a tap on a row through to an
 * opened voter database. All functions are static and keep nothing between calls. The rows from
 * contributorCenters come back to openCenter, which derives the database key from their id and
 * area code, so changing how a row is filled also changes which database opens.
 */
#include "provider/my_profile_state.h"

#include "database/center_data_saved.h"
#include "database/center_database_factory.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "provider/voter_list_parent_state.h"
#include "service/alert_message.h"
#include "service/global_function.h"
#include "service/navigation.h"
#include "service/print.h"

QString MyProfileState::headingName(const QString &displayName, const QString &userName)
{
    const QString name = ProviderAuth::welcomeName(displayName, userName);
    return name.isEmpty() ? noNameText : name;
}

QString MyProfileState::roleText(const QStringList &roles)
{
    if (roles.isEmpty())
        return noRoleText;
    // The roles are joined first so that one replacement covers them all: ROLE_A and ROLE_B become
    // "- A" and "- B" on separate lines before capitalising.
    QString joined = roles.join(QLatin1Char('\n'));
    joined.replace(QStringLiteral("ROLE_"), QStringLiteral("- "));
    return capitalizeAllWord(joined);
}

QString MyProfileState::userIdText(qint64 userId)
{
    return QString::number(userId);
}

std::vector<Center> MyProfileState::contributorCenters(const std::optional<nlohmann::json> &contributors)
{
    std::vector<Center> out;
    if (!contributors || !contributors->is_array())
        return out;
    for (const nlohmann::json &area : *contributors) {
        if (!area.is_object())
            continue;
        Center center;
        const auto ids = area.find("centerIds");
        // Only the first entry is looked at, and it must be an integer: [7, 9] gives 7, while []
        // and ["7", 9] leave the id at its default.
        if (ids != area.end() && ids->is_array() && !ids->empty() && ids->front().is_number_integer())
            center.id = ids->front().get<qint64>();
        const auto code = area.find("areaCode");
        if (code != area.end() && code->is_string())
            center.nameBn = QString::fromStdString(code->get<std::string>());
        else if (code != area.end() && code->is_number())
            center.nameBn = QString::fromStdString(code->dump());
        // The row is kept even without a usable id or code, so that the area is still listed;
        // openCenter deals with a missing centre on the tap.
        out.push_back(center);
    }
    return out;
}

QString MyProfileState::agentValue(const nlohmann::json &agent, const char *key)
{
    if (!agent.is_object())
        return missingValue;
    const auto it = agent.find(key);
    if (it == agent.end() || it->is_null())
        return missingValue;
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

bool MyProfileState::isLeader(const nlohmann::json &agent)
{
    if (!agent.is_object())
        return false;
    const auto it = agent.find("isLeader");
    // The type test comes before get<bool>(), which throws for other types; 1 and "true" therefore
    // count as false.
    return it != agent.end() && it->is_boolean() && it->get<bool>();
}

void MyProfileState::openCenter(QObject *context, const Center &center, OpenList openList)
{
    // Visitors are turned away before a key is formed or a database opened.
    if (AppRoot::read<ProviderAuth>().isOnlyVisitor()) {
        AlertMessage::error(context, visitorDeniedText);
        return;
    }
    // The row is titled by its area code: the same roll as the area's entry under
    // "আমার ভোটার এলাকা", and, for an area the service sent without a centre, the same word.
    const QString key = ownAreaDatabaseKey(center.id, center.nameBn);
    if (key.isEmpty()) {
        Print::throttled(QStringLiteral("Profile: area %1 has no centre, so there is no roll to open")
                             .arg(center.nameBn.value_or(QString())));
        if (isDisplayed(context))
            AlertMessage::error(context, VoterListParentState::areaWithoutCentreText);
        return;
    }
    std::shared_ptr<VoterDatabase> database;
    try {
        // Opening may throw; the error goes to the log, and the user sees only a general text.
        database = CenterDatabaseFactory::instance().openDatabaseForCenter(key);
    } catch (const std::exception &e) {
        Print::throttled(QStringLiteral("Profile: centre %1 could not be opened: ").arg(center.id) + QString::fromUtf8(e.what()));
        if (isDisplayed(context))
            SnackBarMessage::error(context, openFailedText, true);
        return;
    }
    // An empty `openList` is skipped, since calling it would throw. If the screen has gone, this
    // function's share of the database is released on return.
    if (isDisplayed(context) && openList)
        openList(center, std::move(database));
}
