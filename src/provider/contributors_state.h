#pragma once

// What the contributor tab (Contributors) holds: the areas of the signed-in user's seat
// ("/api/area/list/constituency/<seat>") and the seat's contributor records
// ("/api/contributor/list/<seat>", posted with the stored token), and a loading flag that
// only the end of the first load clears.
//
// Areas are kept one per text form of "areaName" (the first wins, empty names are
// dropped), sorted by UTF-16 code units. The contributor reply is a list, else its
// "data" list, else its "users" list, else an empty list; a value there that is not a
// list fails the load and keeps the rows shown. Only records with "masterCon", "areaCon"
// or "constituencyCon" exactly true are shown. The state belongs to the tab: once it has
// gone, replies change nothing; only the latest of overlapping loads writes.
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

Q_SIGNALS:
    void changed();

private:
    void postContributors(quint64 generation, qint64 seat);
    void finish(quint64 generation, const std::optional<nlohmann::json> &list);

    nlohmann::json m_contributorList = nlohmann::json::array();
    bool m_isLoading = true;
    nlohmann::json m_areas = nlohmann::json::array();
    QPointer<QObject> m_context;
    quint64 m_generation = 0;
};
