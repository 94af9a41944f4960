#pragma once

// Progressive JPEGs made here rather than kept as files: a flat grey picture, whose AC
// scans are a few bytes each, with one of those scans repeated as often as asked. The
// decoder takes each repeat as one more pass over the whole picture.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <vector>

namespace progressive_jpeg {

// The marker segments of `jpeg`, each from its 0xFF up to the next marker; a scan keeps
// its entropy-coded data.
inline std::vector<QByteArray> segments(const QByteArray &jpeg)
{
    std::vector<QByteArray> out;
    qsizetype at = 2; // after SOI
    out.push_back(jpeg.left(2));
    while (at + 2 <= jpeg.size() && quint8(jpeg[at]) == 0xFF) {
        const quint8 code = quint8(jpeg[at + 1]);
        if (code == 0xD9 || at + 4 > jpeg.size()) {
            out.push_back(jpeg.mid(at, 2));
            break;
        }
        qsizetype end = at + 2 + (quint8(jpeg[at + 2]) << 8 | quint8(jpeg[at + 3]));
        if (code == 0xDA) {
            // Data up to a marker that is neither a stuffed 0xFF nor a restart.
            while (end + 1 < jpeg.size()
                   && !(quint8(jpeg[end]) == 0xFF && jpeg[end + 1] != 0 && (quint8(jpeg[end + 1]) & 0xF8) != 0xD0))
                ++end;
        }
        out.push_back(jpeg.mid(at, end - at));
        at = end;
    }
    return out;
}

inline bool isAcScan(const QByteArray &segment)
{
    if (segment.size() < 6 || quint8(segment[1]) != 0xDA)
        return false;
    const int components = quint8(segment[4]);
    return segment.size() > 5 + 2 * components && quint8(segment[5 + 2 * components]) > 0; // Ss > 0
}

// A flat grey progressive JPEG of `edge` pixels square whose first AC scan follows its
// own scans `repeats` more times, its Huffman table sent once.
inline QByteArray withRepeatedScan(int edge, int repeats)
{
    QImage flat(edge, edge, QImage::Format_Grayscale8);
    flat.fill(128);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    if (!writer.write(flat))
        return {};
    const std::vector<QByteArray> parts = segments(buffer.data());
    QByteArray table, scan, out;
    for (std::size_t i = 1; i < parts.size() && scan.isEmpty(); ++i) {
        if (isAcScan(parts[i]) && quint8(parts[i - 1][1]) == 0xC4) {
            table = parts[i - 1];
            scan = parts[i];
        }
    }
    if (scan.isEmpty() || parts.back() != QByteArray("\xFF\xD9", 2))
        return {};
    for (std::size_t i = 0; i + 1 < parts.size(); ++i)
        out += parts[i];
    out += table;
    for (int i = 0; i < repeats; ++i)
        out += scan;
    return out + parts.back();
}

// How many scans `jpeg` holds.
inline int scans(const QByteArray &jpeg)
{
    int n = 0;
    for (const QByteArray &s : segments(jpeg))
        n += s.size() >= 2 && quint8(s[1]) == 0xDA;
    return n;
}

} // namespace progressive_jpeg
