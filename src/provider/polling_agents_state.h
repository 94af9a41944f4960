#pragma once

// What the polling-agent tab (PollingAgents) holds: the agent records of the signed-in
// user's seat from "/api/agent/constituency/<seat>" (sealed bulk data) and a loading flag.
//
// A load turns the flag on, reads the seat from ProviderAuth (0 when the user has none)
// and replaces `agents` as a whole with the reply's list. A failed load (the download has
// shown its alert) keeps the agents of the last good load (of this page, else of an
// earlier visit kept by ProviderElection) and sets `loadFailed` until a load succeeds; the
// tab then loads again by itself once the service answers (ServiceWatch), unless the
// service itself refused it (a status other than a gateway's 502, 503 or 504). The state
// belongs to the tab: once the tab has gone, the reply changes nothing. Only the latest of
// overlapping loads writes.
#include <QObject>
#include <QPointer>
#include <QString>
#include <nlohmann/json.hpp>

class PollingAgentsState : public QObject
{
    Q_OBJECT
public:
    static inline const QString pathPrefix = QStringLiteral("/api/agent/constituency/");

    explicit PollingAgentsState(QObject *parent = nullptr);

    // The screen that asks: it gets the download's alert while it exists.
    void setContext(QObject *context) { m_context = context; }

    bool isLoading() const { return m_isLoading; }
    const nlohmann::json &agents() const { return m_agents; }
    // The latest load failed; `agents` are those of the last load that succeeded, if any.
    bool loadFailed() const { return m_loadFailed; }
    // "পোলিং এজেন্ট (" + the count in Bangla digits + ")"
    QString heading() const;

    void loadPollingAgents();

Q_SIGNALS:
    void changed();

private:
    bool m_isLoading = true;
    bool m_loadFailed = false;
    nlohmann::json m_agents = nlohmann::json::array();
    QPointer<QObject> m_context;
    quint64 m_generation = 0;
};
