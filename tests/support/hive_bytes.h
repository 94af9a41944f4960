#pragma once

// Hand-made box frames for tests: the body after the length field is given, the
// length and the CRC-32 are put around it as the frame layout asks.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>
#include <cstring>
#include <zlib.h>

namespace hive_bytes {

inline QByteArray fromHex(const char *spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

inline QByteArray u32(quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

inline QByteArray f64(double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    char b[8];
    qToLittleEndian(bits, b);
    return QByteArray(b, 8);
}

inline QByteArray textKey(const QByteArray &utf8)
{
    return QByteArray(1, '\x01') + char(utf8.size()) + utf8;
}

// A frame around `body` (key type, key, value).
inline QByteArray frame(const QByteArray &body)
{
    QByteArray f = u32(quint32(body.size() + 8)) + body;
    const auto crc = quint32(::crc32(0, reinterpret_cast<const Bytef *>(f.constData()), uInt(f.size())));
    return f + u32(crc);
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace hive_bytes
