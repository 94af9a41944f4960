/*
 * Forwards app events to the identity service and turns any exception on the way into a debug
 * line, so callers need no try block of their own.
 */
#include "service/analytics.h"

#include "platform/identity_service.h"
#include "service/print.h"

#include <exception>

namespace {

// An exception_ptr cannot be inspected directly, so it is rethrown to reach its message. It must
// not be null; both callers pass current_exception() from inside a handler.
QString errorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

IdentityService &Analytics::analytics()
{
    return IdentityService::instance();
}

void Analytics::logEvent(const QString &name)
{
    try {
        analytics().logEvent(eventName(name));
    } catch (...) {
        Print::debug(QStringLiteral("firebase logEvent error: ") + errorText(std::current_exception()));
    }
}

void Analytics::logVoterSlipGenerate(const QString &voterId)
{
    try {
        analytics().logEvent(QStringLiteral("voter_slip_generated"), {{QStringLiteral("voterId"), voterId}});
    } catch (...) {
        Print::debug(QStringLiteral("firebase error: ") + errorText(std::current_exception()));
    }
}

QString Analytics::eventName(const QString &name)
{
    QString out = name.toLower();
    // Pairs go first, or "\r\n" would become two underscores. "Open Map\r\nNow" gives
    // "open_map_now"; two spaces in a row still give two.
    out.replace(QLatin1String("\r\n"), QLatin1String("_"));
    for (QChar &c : out) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char('_');
    }
    return out;
}
