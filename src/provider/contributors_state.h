#pragma once

// What the contributor tab (Contributors) holds: the areas of the signed-in user's seat
// ("/api/area/list/constituency/<seat>") and the seat's contributor records
// ("/api/contributor/list/<seat>", posted with the stored token), and a loading flag that
// only the end of the first load clears.
//
// Areas are kept one per text form of "areaName" (the first wins, empty names are
// dropped), sorted by UTF-16 code units. The contributor reply is a list, else its
// "data" list, else its "users" list. Only records with "masterCon", "areaCon" or
// "constituencyCon" exactly true are shown. The state belongs to the tab: once it has
// gone, replies change nothing; only the latest of overlapping loads writes.
//
// Failures never cost what is shown. An area reply that is not a list, or no area reply
// at all, keeps the areas we have, and the contributors are still asked for; a contributor
// request that is refused, gets no reply, or gets a reply of another shape (an object
// without a "data" or "users" list included) keeps the rows. A failed load says so once
// (LoadFailure) unless the request client has told of it, and sets `loadFailed` until a
// load succeeds; a tab with no rows of its own then shows those of an earlier visit (kept
// by ProviderElection for the user and seat). A failed load is made again by itself once
// the service answers (ServiceWatch).
#include <QObject>
#include <QPointer>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

class ContributorsState : public QObject
{
    Q_OBJECT
public:
    static inline const QString areaPathPrefix = QStringLiteral("/api/area/list/constituency/");
    static inline const QString listPathPrefix = QStringLiteral("/api/contributor/list/");

    explicit ContributorsState(QObject *parent = nullptr);

    // The screen that asks: it gets the request messages while it exists.
    void setContext(QObject *context) { m_context = context; }

    bool isLoading() const { return m_isLoading; }
    const nlohmann::json &contributorList() const { return m_contributorList; }
    const nlohmann::json &areas() const { return m_areas; }
    // The latest load failed to bring the contributors (or, with them, the areas).
    bool loadFailed() const { return m_loadFailed; }
    // The records with a role flag set, in list order.
    nlohmann::json contributors() const;
    // "কন্ট্রিবিউটর (" + the number shown in Bangla digits + ")"
    QString heading() const;

    // The "areaName" of the first area whose "areaCode" (text form) is `areaCode`.
    std::optional<QString> getAreaNameByAreaCode(const QString &areaCode) const;
    // The "constituencyName" of the first area whose "constituencyId" (text form) is `id`.
    std::optional<QString> getConstituencyNameByConstituencyCode(const QString &id) const;

    void loadContributors();

    // The area reply as the list keeps it (exposed for tests).
    static nlohmann::json distinctSortedAreas(const nlohmann::json &reply);
    // A record passes when one of its three role values is the boolean true.
    static bool hasRole(const nlohmann::json &record);
    // The contributor list of a reply with a 200 or 201 status: the reply when it is a
    // list, else its "data" (unless null), else its "users" (unless null); nothing when
    // that is missing or not a list.
    static std::optional<nlohmann::json> contributorListOf(const nlohmann::json &reply);

    static inline const QString areaFailedText =
        QStringLiteral("এলাকার তালিকা আনা যায়নি, তাই কিছু কন্ট্রিবিউটরের এলাকার নাম দেখা নাও যেতে পারে।");

Q_SIGNALS:
    void changed();

private:
    void postContributors(quint64 generation, qint64 seat, bool areasFailed, bool told);
    // `list`: the new contributors, none when their request failed.
    void finish(const std::optional<nlohmann::json> &list, bool areasFailed, bool told);

    nlohmann::json m_contributorList = nlohmann::json::array();
    bool m_isLoading = true;
    bool m_loadFailed = false;
    nlohmann::json m_areas = nlohmann::json::array();
    QPointer<QObject> m_context;
    quint64 m_generation = 0;
    qint64 m_user = 0; // of the latest load
    qint64 m_seat = 0;
};
