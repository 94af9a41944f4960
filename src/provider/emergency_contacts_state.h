#pragma once

// What the emergency-contact tab (EmergencyContacts) holds: the directory of
// "/api/emergency/list" (posted with the stored token), its distinct divisions, and the
// narrowing by division, then district, then force type.
//
// The reply (status 200 or 201) is a list, else its "data", else its "contacts"; a
// refused request, no reply, a reply without such a list, an element that is not an
// object or a record without a text "division" fails the whole load and changes
// nothing shown; the failure is told once (LoadFailure), `loadFailed` stays set until
// a load succeeds, and the load is made again by itself once the service answers
// (ServiceWatch). A tab with no directory of its own then shows the one an earlier
// visit loaded (kept by ProviderElection for the user). A successful load shows every contact and keeps the choices made
// (their chips stay marked). Every comparison and sort is on UTF-16 code units, nothing
// trimmed or folded. The loading flag is cleared by the first load, whatever its
// outcome, and never set again.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

class EmergencyContactsState : public QObject
{
    Q_OBJECT
public:
    static inline const QString path = QStringLiteral("/api/emergency/list");
    static inline const QString allContactsTitle = QStringLiteral("সকল জরুরি যোগাযোগ");

    explicit EmergencyContactsState(QObject *parent = nullptr);

    void setContext(QObject *context) { m_context = context; }

    const nlohmann::json &contacts() const { return m_contacts; }
    const QStringList &divisions() const { return m_divisions; }
    const QStringList &districts() const { return m_districts; }
    const QStringList &types() const { return m_types; }
    const nlohmann::json &filteredContacts() const { return m_filteredContacts; }
    bool isLoading() const { return m_isLoading; }
    // The latest load failed; the directory is that of the last load that succeeded.
    bool loadFailed() const { return m_loadFailed; }
    const std::optional<QString> &selectedDivision() const { return m_selectedDivision; }
    const std::optional<QString> &selectedDistrict() const { return m_selectedDistrict; }
    const std::optional<QString> &selectedType() const { return m_selectedType; }

    // The chosen type (as written) or "সকল জরুরি যোগাযোগ", then " (<count>)" in Bangla digits.
    QString heading() const;
    // A contact's "type" in lower case ("" when it has no text "type").
    static QString getForceType(const nlohmann::json &contact);

    void loadEmergencyContacts();
    void onDivisionSelected(const QString &division);
    void onDistrictSelected(const QString &district);
    void onTypeSelected(const QString &type);

    // The records of a reply, or nothing when the reply cannot give a directory.
    static std::optional<nlohmann::json> recordsOf(const nlohmann::json &reply);
    // Distinct texts in UTF-16 order.
    static QStringList distinctSorted(QStringList texts);

Q_SIGNALS:
    void changed();

private:
    nlohmann::json m_contacts = nlohmann::json::array();
    QStringList m_divisions;
    QStringList m_districts;
    QStringList m_types;
    nlohmann::json m_filteredContacts = nlohmann::json::array();
    bool m_isLoading = true;
    bool m_loadFailed = false;
    std::optional<QString> m_selectedDivision;
    std::optional<QString> m_selectedDistrict;
    std::optional<QString> m_selectedType;
    QPointer<QObject> m_context;
    quint64 m_generation = 0;
};
