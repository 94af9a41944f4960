// The splash screen's animated logo "assets/logo/logo.gif": the app logo's ballot box on
// the main colour, with the ballot card dropping into the slot and coming back. Qt reads
// GIF but cannot write it, so the frames are encoded here (GIF89a, LZW, looping).
#include "asset_gen.h"

#include <QEasingCurve>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kSize = 300;      // pixels; shown at 150 logical pixels
constexpr int kFrames = 36;     // 50 ms each: 1.8 s per loop
constexpr int kDelayCs = 5;     // frame delay in 1/100 s

const QColor kBackground(0x00, 0x61, 0xFF); // ThemeColor::mainColor
const QColor kBox(Qt::white);
const QColor kCard(0xE9, 0xF1, 0xFF);
const QColor kSlot(0x00, 0x4A, 0xC8);
const QColor kTick(0x2A, 0x9D, 0x8F);

// The base colours and 15 blends between every pair of them: what antialiased edges and
// the fade between these colours can produce.
std::vector<QRgb> palette()
{
    const QColor bases[] = {kBackground, kBox, kCard, kSlot, kTick};
    std::vector<QRgb> out;
    for (const QColor &c : bases)
        out.push_back(c.rgb());
    const int n = int(std::size(bases));
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            for (int k = 1; k < 16; ++k) {
                const double t = k / 16.0;
                auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
                out.push_back(qRgb(mix(bases[i].red(), bases[j].red()), mix(bases[i].green(), bases[j].green()),
                                   mix(bases[i].blue(), bases[j].blue())));
            }
        }
    }
    out.resize(256, qRgb(0, 0, 0));
    return out;
}

std::vector<uchar> toIndices(const QImage &frame, const std::vector<QRgb> &colors, QHash<QRgb, uchar> &cache)
{
    std::vector<uchar> out;
    out.reserve(size_t(frame.width() * frame.height()));
    for (int y = 0; y < frame.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(frame.constScanLine(y));
        for (int x = 0; x < frame.width(); ++x) {
            const QRgb c = line[x] | 0xFF000000u;
            auto it = cache.constFind(c);
            if (it == cache.constEnd()) {
                int best = 0;
                long bestDistance = -1;
                for (int i = 0; i < int(colors.size()); ++i) {
                    const long dr = qRed(c) - qRed(colors[i]), dg = qGreen(c) - qGreen(colors[i]),
                               db = qBlue(c) - qBlue(colors[i]);
                    const long d = dr * dr * 3 + dg * dg * 4 + db * db * 2;
                    if (bestDistance < 0 || d < bestDistance) {
                        bestDistance = d;
                        best = i;
                    }
                }
                it = cache.insert(c, uchar(best));
            }
            out.push_back(*it);
        }
    }
    return out;
}

class GifWriter
{
public:
    GifWriter(int width, int height, const std::vector<QRgb> &colors)
    {
        m_out.append("GIF89a");
        u16(width);
        u16(height);
        m_out.append(char(0xF7)); // global colour table of 256 entries, 8 bits per channel
        m_out.append(char(0));    // background colour index
        m_out.append(char(0));    // pixel aspect ratio
        for (QRgb c : colors) {
            m_out.append(char(qRed(c)));
            m_out.append(char(qGreen(c)));
            m_out.append(char(qBlue(c)));
        }
        // Loop for ever.
        m_out.append("\x21\xFF\x0B" "NETSCAPE2.0" "\x03\x01\x00\x00\x00", 19);
        m_width = width;
        m_height = height;
    }

    void frame(const std::vector<uchar> &indices, int delayCs)
    {
        m_out.append("\x21\xF9\x04", 3);
        m_out.append(char(0x04)); // disposal: leave in place; no transparency
        u16(delayCs);
        m_out.append(char(0));
        m_out.append(char(0));
        m_out.append(char(0x2C));
        u16(0);
        u16(0);
        u16(m_width);
        u16(m_height);
        m_out.append(char(0)); // no local colour table, not interlaced
        m_out.append(char(8)); // LZW minimum code size
        const QByteArray data = lzw(indices);
        for (qsizetype at = 0; at < data.size(); at += 255) {
            const qsizetype n = std::min<qsizetype>(255, data.size() - at);
            m_out.append(char(n));
            m_out.append(data.constData() + at, n);
        }
        m_out.append(char(0));
    }

    QByteArray finish()
    {
        m_out.append(char(0x3B));
        return m_out;
    }

private:
    void u16(int v)
    {
        m_out.append(char(v & 0xFF));
        m_out.append(char((v >> 8) & 0xFF));
    }

    static QByteArray lzw(const std::vector<uchar> &indices)
    {
        constexpr int clearCode = 256, endCode = 257;
        QByteArray bytes;
        quint32 bits = 0;
        int bitCount = 0;
        int codeSize = 9;
        auto emit = [&](int code) {
            bits |= quint32(code) << bitCount;
            bitCount += codeSize;
            while (bitCount >= 8) {
                bytes.append(char(bits & 0xFF));
                bits >>= 8;
                bitCount -= 8;
            }
        };
        std::unordered_map<quint32, int> table;
        int maxCode = endCode;
        emit(clearCode);
        if (indices.empty()) {
            emit(endCode);
        } else {
            int prefix = indices[0];
            for (size_t i = 1; i < indices.size(); ++i) {
                const quint32 key = (quint32(prefix) << 8) | indices[i];
                auto it = table.find(key);
                if (it != table.end()) {
                    prefix = it->second;
                    continue;
                }
                emit(prefix);
                if (maxCode < 4095) {
                    table.emplace(key, ++maxCode);
                    if (maxCode >= (1 << codeSize))
                        ++codeSize;
                } else {
                    emit(clearCode);
                    table.clear();
                    codeSize = 9;
                    maxCode = endCode;
                }
                prefix = indices[i];
            }
            emit(prefix);
            emit(endCode);
        }
        if (bitCount > 0)
            bytes.append(char(bits & 0xFF));
        return bytes;
    }

    QByteArray m_out;
    int m_width = 0;
    int m_height = 0;
};

// The ballot card at `drop` (0 resting above the box .. 1 inside it), with `opacity`.
void drawFrame(QImage &img, double drop, double opacity, double bob)
{
    img.fill(kBackground);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(kSize / 512.0, kSize / 512.0);
    p.setPen(Qt::NoPen);

    // The box and its slot.
    p.setBrush(kBox);
    p.drawRoundedRect(QRectF(96, 292, 320, 180), 28, 28);
    p.setBrush(kSlot);
    p.drawRoundedRect(QRectF(166, 310, 180, 20), 10, 10);

    if (opacity > 0) {
        // Only what is still above the slot shows.
        p.save();
        p.setClipRect(QRectF(0, 0, 512, 320));
        p.setOpacity(opacity);
        const double y = 170 + bob + drop * 262; // at 1 the card's top meets the slot
        p.translate(256, y);
        p.rotate(-8 * (1 - drop));
        p.setBrush(kCard);
        p.drawRoundedRect(QRectF(-86, -112, 172, 150), 16, 16);
        QPen tick(kTick, 22, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(tick);
        p.setBrush(Qt::NoBrush);
        QPainterPath path;
        path.moveTo(-44, -40);
        path.lineTo(-10, -6);
        path.lineTo(50, -76);
        p.drawPath(path);
        p.restore();
    }
    p.end();
}

void drawLogoGif(AssetContext &ctx)
{
    const std::vector<QRgb> colors = palette();
    QHash<QRgb, uchar> cache;
    GifWriter gif(kSize, kSize, colors);
    QImage img(kSize, kSize, QImage::Format_RGB32);
    const QEasingCurve fall(QEasingCurve::InCubic);
    const QEasingCurve appear(QEasingCurve::OutCubic);
    for (int f = 0; f < kFrames; ++f) {
        double drop = 0, opacity = 1, bob = 0;
        if (f < 8) {
            bob = -6 * std::sin(f / 8.0 * M_PI); // a short lift before the drop
        } else if (f <= 20) {
            drop = fall.valueForProgress((f - 8) / 12.0);
        } else if (f < 28) {
            opacity = 0; // in the box
        } else {
            opacity = appear.valueForProgress((f - 27) / 8.0);
            bob = 12 * (1 - opacity);
        }
        drawFrame(img, drop, opacity, bob);
        gif.frame(toIndices(img, colors, cache), kDelayCs);
    }
    ctx.saveBytes(gif.finish(), QStringLiteral("assets/logo/logo.gif"));
}

const AssetRegistrar logoGif("logo_gif", drawLogoGif);

} // namespace
