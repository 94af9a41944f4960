/*
 * Sends debug lines to an installed sink, or else to qDebug in debug builds. The sink lives in one
 * function-local static, where an empty function means that nobody is capturing.
 */
#include "api/api_log.h"

#include <QDebug>

namespace ApiLog {
namespace {
std::function<void(const QString &)> &sink()
{
    static std::function<void(const QString &)> fn;
    return fn;
}
} // namespace

void line(const QString &text)
{
    if (sink()) {
        sink()(text);
        return;
    }
#ifndef QT_NO_DEBUG
    qDebug().noquote() << text;
#endif
}

bool enabled()
{
#ifndef QT_NO_DEBUG
    return true;
#else
    return bool(sink());
#endif
}

void setSink(std::function<void(const QString &)> fn)
{
    sink() = std::move(fn);
}

} // namespace ApiLog
