#pragma once

// Our stand-in for the hosted identity and analytics service. It is initialised at
// start-up with the identity options of the settings, records analytics events and
// holds the signed-in user's identity (display name, e-mail, verified flag, photo),
// which stays empty until a sign-in fills it.
//
// The program records events locally: the app appends them as JSON lines to a file in
// the app-data folder; tests keep them in memory. Callers send event names already in
// their final form (Analytics does that); this layer stores them as given.
#include "config/settings.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

struct IdentityUser {
    QString displayName;
    QString email;
    bool emailVerified = false;
    QString photoUrl;
    QString phoneNumber;
};

using EventParameters = QMap<QString, QString>;

struct AnalyticsEvent {
    QString name;
    EventParameters parameters;
    QDateTime time;
};

class IdentityError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class IdentityService
{
public:
    virtual ~IdentityService() = default;

    // Takes the project's options. Throws IdentityError when an option the service
    // needs to identify the project (API key, application id, project id) is empty.
    virtual void initialize(const IdentityOptions &options);
    bool isInitialized() const { return m_initialized; }
    const IdentityOptions &options() const { return m_options; }

    // Records one event. Throws IdentityError before initialize() or when the event
    // cannot be recorded.
    void logEvent(const QString &name, const EventParameters &parameters = {});

    // The signed-in user; none until a sign-in sets one.
    std::optional<IdentityUser> currentUser() const { return m_user; }
    void setCurrentUser(std::optional<IdentityUser> user) { m_user = std::move(user); }
    void signOut() { m_user.reset(); }

    // The service in force: the local one (events in "analytics_events.jsonl" in the
    // app-data folder) unless another was installed.
    static IdentityService &instance();
    // Installs a service (nullptr: the local one again at the next instance()).
    static void setInstance(std::unique_ptr<IdentityService> service);

    // Where the local service writes its events.
    static QString eventFilePath();

protected:
    virtual void record(const AnalyticsEvent &event) = 0;

private:
    bool m_initialized = false;
    IdentityOptions m_options;
    std::optional<IdentityUser> m_user;
};

// Appends each event as one JSON object per line: {"time", "project", "name", "parameters"}.
class LocalIdentityService : public IdentityService
{
public:
    explicit LocalIdentityService(QString eventFile);
    QString eventFile() const { return m_file; }

protected:
    void record(const AnalyticsEvent &event) override;

private:
    QString m_file;
};

// Tests: events in memory; can be told to refuse events or the initialisation.
class MemoryIdentityService : public IdentityService
{
public:
    void initialize(const IdentityOptions &options) override;

    std::vector<AnalyticsEvent> events;
    bool refuseEvents = false;
    bool refuseInitialize = false;

protected:
    void record(const AnalyticsEvent &event) override;
};
