// Interim in-memory store; the file-backed preferences and the credential store replace it.
#include "service/local_save.h"

#include <QMap>

namespace {
QMap<QString, QString> &values()
{
    static QMap<QString, QString> map;
    return map;
}
} // namespace

std::optional<QString> LocalSave::get(const QString &key)
{
    auto it = values().constFind(key);
    if (it == values().constEnd())
        return std::nullopt;
    return *it;
}

void LocalSave::set(const QString &key, const QString &value)
{
    values().insert(key, value);
}

void LocalSave::remove(const QString &key)
{
    values().remove(key);
}

QStringList LocalSave::keys()
{
    return values().keys();
}

QString LocalSave::dateTimeText(const QDateTime &local)
{
    return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

std::optional<QDateTime> LocalSave::parseDateTime(const QString &text)
{
    QString t = text;
    t.replace('T', ' ');
    QDateTime dt = QDateTime::fromString(t.left(23), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (!dt.isValid())
        return std::nullopt;
    return dt;
}

void LocalSave::resetForTests()
{
    values().clear();
}
