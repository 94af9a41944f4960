/*
 * Checks and keeps the identity options, then stamps analytics events with the time and passes
 * them to the service in force. initialize() has to succeed before logEvent(), which throws
 * otherwise; the virtual record() then either appends a JSON line to a file or keeps the event in
 * memory. One process-wide slot owns the service and is filled with the local one when instance()
 * finds it empty.
 */
#include "platform/identity_service.h"

#include "platform/clock.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <nlohmann/json.hpp>

namespace {

std::unique_ptr<IdentityService> &installed()
{
    static std::unique_ptr<IdentityService> service;
    return service;
}

} // namespace

void IdentityService::initialize(const IdentityOptions &options)
{
    const std::pair<const char *, const QString *> needed[] = {
        {"apiKey", &options.apiKey}, {"appId", &options.appId}, {"projectId", &options.projectId}};
    // Options of blanks alone count as empty. The loop ends before anything is stored, so a
    // refused call leaves the earlier options and state as they were.
    for (const auto &[name, value] : needed) {
        if (value->trimmed().isEmpty())
            throw IdentityError(std::string("identity option \"") + name + "\" is empty");
    }
    m_options = options;
    m_initialized = true;
}

void IdentityService::logEvent(const QString &name, const EventParameters &parameters)
{
    if (!m_initialized)
        throw IdentityError("the identity service has not been initialised");
    record(AnalyticsEvent{name, parameters, Clock::now()});
}

IdentityService &IdentityService::instance()
{
    auto &s = installed();
    if (!s)
        s = std::make_unique<LocalIdentityService>(eventFilePath());
    return *s;
}

void IdentityService::setInstance(std::unique_ptr<IdentityService> service)
{
    // The previous service is destroyed here, so a reference taken from instance() before this
    // call must not be used after it.
    installed() = std::move(service);
}

QString IdentityService::eventFilePath()
{
    return QDir(Paths::appData()).filePath(QStringLiteral("analytics_events.jsonl"));
}

// ---------------------------------------------------------------- local

LocalIdentityService::LocalIdentityService(QString eventFile) : m_file(std::move(eventFile)) {}

void LocalIdentityService::record(const AnalyticsEvent &event)
{
    nlohmann::ordered_json line = {
        {"time", event.time.toUTC().toString(Qt::ISODateWithMs).toStdString()},
        {"project", options().projectId.toStdString()},
        {"name", event.name.toStdString()},
        {"parameters", nlohmann::ordered_json::object()},
    };
    for (auto it = event.parameters.begin(); it != event.parameters.end(); ++it)
        line["parameters"][it.key().toStdString()] = it.value().toStdString();

    // Folder and file are opened anew for each event, so a folder removed between two events is
    // made again.
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    QFile file(m_file);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw IdentityError("cannot write " + m_file.toStdString() + ": " + file.errorString().toStdString());
    // dump() without an indent escapes line breaks inside strings, so an event stays on one line
    // whatever its parameters hold.
    const QByteArray bytes = QByteArray::fromStdString(line.dump()) + '\n';
    if (file.write(bytes) != bytes.size())
        throw IdentityError("cannot write " + m_file.toStdString() + ": " + file.errorString().toStdString());
}

// ---------------------------------------------------------------- memory

void MemoryIdentityService::initialize(const IdentityOptions &options)
{
    // Refusing before the base call leaves isInitialized() and the stored options unchanged.
    if (refuseInitialize)
        throw IdentityError("the identity service refused the options");
    IdentityService::initialize(options);
}

void MemoryIdentityService::record(const AnalyticsEvent &event)
{
    if (refuseEvents)
        throw IdentityError("the analytics service refused the event");
    events.push_back(event);
}
