#pragma once

// PNG files made byte by byte, for the tile decoder's tests and benchmarks: a chunk with
// its checksum, chunks put into a PNG before and after its picture, and a grey picture whose
// pixel stream runs on beyond its last row (a few kilobytes of compressed zeros a megabyte).
#include <QByteArray>
#include <algorithm>
#include <zlib.h>

namespace png_bytes {

inline QByteArray chunk(const char *type, const QByteArray &data)
{
    const QByteArray typed = QByteArray(type, 4) + data;
    const auto bigEndian = [](quint32 v) {
        const char b[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(b, 4);
    };
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size())));
    return bigEndian(quint32(data.size())) + typed + bigEndian(crc);
}

// `png` with `before` put in front of its first IDAT chunk and `after` in front of IEND;
// empty when `png` has neither.
inline QByteArray withChunks(const QByteArray &png, const QByteArray &before, const QByteArray &after)
{
    qsizetype idat = -1, iend = -1;
    for (qsizetype at = 8; at + 12 <= png.size() && iend < 0;) {
        const auto *p = reinterpret_cast<const uchar *>(png.constData() + at);
        const qsizetype length = qsizetype(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
        const QByteArray type = png.mid(at + 4, 4);
        if (type == "IDAT" && idat < 0)
            idat = at;
        if (type == "IEND")
            iend = at;
        at += 12 + length;
    }
    if (idat < 0 || iend < idat)
        return {};
    return png.left(idat) + before + png.mid(idat, iend - idat) + after + png.mid(iend);
}

// A grey PNG of `edge` pixels square (8 bits) whose pixel stream runs on for `tail` zero
// bytes beyond the picture, with `extra` chunks before it.
inline QByteArray greyRunningOn(int edge, qint64 tail, const QByteArray &extra = {})
{
    QByteArray header(13, '\0');
    header[2] = char(edge >> 8), header[3] = char(edge), header[6] = char(edge >> 8), header[7] = char(edge);
    header[8] = 8; // grey, 8 bits
    z_stream zs{};
    deflateInit(&zs, 9);
    const QByteArray zeros(1 << 20, '\0');
    QByteArray out(1 << 20, '\0'), compressed;
    qint64 left = qint64(edge) * (edge + 1) + tail;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        const qint64 now = std::min<qint64>(left, zeros.size());
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        zs.avail_in = uInt(now);
        left -= now;
        do {
            zs.next_out = reinterpret_cast<Bytef *>(out.data());
            zs.avail_out = uInt(out.size());
            rc = deflate(&zs, left > 0 ? Z_NO_FLUSH : Z_FINISH);
            compressed += out.left(out.size() - zs.avail_out);
        } while (zs.avail_out == 0);
    }
    deflateEnd(&zs);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + extra + chunk("IDAT", compressed)
           + chunk("IEND", {});
}

} // namespace png_bytes
