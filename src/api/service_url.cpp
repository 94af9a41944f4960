/*
 * Splits the text into path and query by hand, joins the path to the base URL's own and lets QUrl
 * fold the dot segments. The comparison with the base comes after the folding, because a ".."
 * shows where it leads only then.
 */
#include "api/service_url.h"

#include "api/api_config.h"

std::optional<QUrl> serviceResourceUrl(const QString &path)
{
    if (path.trimmed().isEmpty())
        return std::nullopt;
    const QUrl base(ApiConfig::apiBaseUrl(), QUrl::StrictMode);
    if (!base.isValid() || base.host().isEmpty())
        return std::nullopt;

    QString rest = path;
    // The fragment goes before the query is looked for, so a '?' behind a '#' starts no query:
    // "a.jpg#x?y" leaves "a.jpg".
    rest.truncate(rest.indexOf(u'#') < 0 ? rest.size() : rest.indexOf(u'#'));
    QString query;
    if (const qsizetype q = rest.indexOf(u'?'); q >= 0) {
        query = rest.mid(q + 1);
        rest.truncate(q);
    }
    // The text is a path only: a scheme or an authority in it is just more path.
    QString basePath = base.path(QUrl::FullyEncoded);
    while (basePath.endsWith(u'/'))
        basePath.chop(1);
    if (!rest.startsWith(u'/'))
        rest.prepend(u'/');

    QUrl url = base;
    url.setPath(basePath + rest, QUrl::TolerantMode);
    url.setQuery(query.isEmpty() ? QString() : query, QUrl::TolerantMode);
    url.setFragment(QString());
    url = url.adjusted(QUrl::NormalizePathSegments);
    if (!url.isValid() || url.host() != base.host() || url.scheme() != base.scheme() || url.port() != base.port()
        || !ApiConfig::isServiceAddress(url))
        return std::nullopt;
    if (query.isEmpty())
        url.setQuery(QString());
    return url;
}
