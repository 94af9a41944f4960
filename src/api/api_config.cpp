/*
 * Settles the address, headers and time limit that requests to the service share. The base address
 * and the token are read anew at each call, so a changed setting counts from the next request on.
 * The time limit comes from a constant unless an override is held.
 */
#include "api/api_config.h"

#include "config/settings.h"
#include "constant/constant.h"
#include "service/local_save.h"

#include <optional>

namespace {
std::optional<std::chrono::milliseconds> &timeoutOverride()
{
    static std::optional<std::chrono::milliseconds> value;
    return value;
}
} // namespace

QString ApiConfig::apiBaseUrl()
{
    return Settings::instance().serviceBaseUrl;
}

HeaderMap ApiConfig::header(HeaderOptions options)
{
    HeaderMap headers;
    if (!options.ignoreApplicationJson)
        headers.emplace_back(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    if (!options.ignoreAccessToken) {
        const std::optional<QString> token = LocalSave::get(QStringLiteral("accessToken"));
        headers.emplace_back(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token.value_or(QString()));
    }
    return headers;
}

bool ApiConfig::isServiceAddress(const QUrl &url)
{
    const QUrl base(apiBaseUrl(), QUrl::StrictMode);
    if (!base.isValid() || !url.isValid() || base.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != base.scheme().toLower() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    // A missing port stands for the scheme's default, so an https address without a port matches a
    // base with port 443. User info in the address is refused even when the host matches.
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    if (url.host().compare(base.host(), Qt::CaseInsensitive) != 0 || url.port(defaultPort) != base.port(defaultPort)
        || !url.userInfo().isEmpty())
        return false;
    QString basePath = base.path();
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    if (basePath.isEmpty())
        return true;
    const QString path = url.path();
    // The added slash keeps the match to whole path segments: with a base path of /api, both /api
    // and /api/list pass, but /apix does not.
    return path == basePath || path.startsWith(basePath + QLatin1Char('/'));
}

std::chrono::milliseconds ApiConfig::requestTimeout()
{
    return timeoutOverride().value_or(std::chrono::duration_cast<std::chrono::milliseconds>(Constant::networkRequestTimeout));
}

void ApiConfig::setRequestTimeout(std::chrono::milliseconds limit)
{
    timeoutOverride() = limit;
}

void ApiConfig::resetRequestTimeout()
{
    timeoutOverride().reset();
}
