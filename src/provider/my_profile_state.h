#pragma once

// What the profile screen shows of the session, as texts and rows, and what a tap on a
// contributor row does. The screen itself keeps nothing; it reads ProviderAuth and the
// identity service at each build.
#include "model/lookup.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

class VoterDatabase;

class MyProfileState
{
public:
    static inline const QString noNameText = QStringLiteral("নাম নেই");
    static inline const QString noEmailText = QStringLiteral("ইমেইল নেই");
    static inline const QString noRoleText = QStringLiteral("পাওয়া যায়নি");
    static inline const QString visitorDeniedText = QStringLiteral("ভিজিটর ইউজারদের জন্য ভোটার লিস্ট দেখার অনুমতি নেই");
    static inline const QString openFailedText = QStringLiteral("সেন্টারের ডাটা খোলা যায়নি");
    static inline const QString missingValue = QStringLiteral("N/A");

    // The heading: the name the welcome bar greets the user by (the display name, else the
    // service's user name), "নাম নেই" when there is neither.
    static QString headingName(const QString &displayName, const QString &userName);
    // One role a line, "ROLE_" as "- ", each word capitalised; "পাওয়া যায়নি" for none.
    static QString roleText(const QStringList &roles);
    // ASCII digits, no grouping.
    static QString userIdText(qint64 userId);
    // One centre per contributor area, in order: the area's first centre id (0 when it
    // has none) titled by its area code. Entries that are not objects are left out.
    static std::vector<Center> contributorCenters(const std::optional<nlohmann::json> &contributors);

    // The agent card's text of `key`: "N/A" when missing or null, a text as it is, a
    // number in ASCII digits, anything else in its JSON form.
    static QString agentValue(const nlohmann::json &agent, const char *key);
    // Only the boolean true.
    static bool isLeader(const nlohmann::json &agent);

    // A contributor row's tap: a visitor gets the refusal alert; an area without a centre
    // the alert its entry under "আমার ভোটার এলাকা" gives; otherwise the area's roll
    // (ownAreaDatabaseKey: the one that entry opens) is opened and, while `context` is
    // still displayed, `openList` receives it.
    using OpenList = std::function<void(const Center &, std::shared_ptr<VoterDatabase>)>;
    static void openCenter(QObject *context, const Center &center, OpenList openList);
};
