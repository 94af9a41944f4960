#include "service/voter_slip_pdf.h"

#include "constant/constant.h"
#include "merundal/bangla_font_manager.h"
#include "merundal/bangla_font_type_extension.h"
#include "merundal/bangla_text_extension.h"
#include "platform/assets.h"
#include "service/global_function.h"
#include "service/print.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <numeric>

namespace {

// A text value of the record; null and absent are both "absent", a number keeps its digits.
std::optional<QString> textOf(const nlohmann::json &record, const char *key)
{
    if (!record.is_object())
        return std::nullopt;
    auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return std::nullopt;
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

// The picture's box: scaled down to fit `box` keeping its proportions, never enlarged
// (a pixel counts as a point), centred across the box and standing at its top.
QRectF fitted(const QSizeF &pixels, const QRectF &box)
{
    if (pixels.isEmpty())
        return {};
    const double scale = std::min({1.0, box.width() / pixels.width(), box.height() / pixels.height()});
    const QSizeF size = pixels * scale;
    return {box.x() + (box.width() - size.width()) / 2, box.y(), size.width(), size.height()};
}

// `text` wrapped to a width, with the lines that fit a height; drawn at any place.
class Wrapped
{
public:
    // The lines that fit `height` from the top; a line that would reach below it is left
    // out, and every line after it.
    Wrapped(const QString &text, const QFont &font, QPaintDevice *device, double width, double height)
        : m_text(text), m_layout(text, font, device)
    {
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        m_layout.setTextOption(option);
        m_layout.setCacheEnabled(true);
        m_layout.beginLayout();
        while (true) {
            QTextLine line = m_layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            if (m_height + line.height() > height + 0.01) {
                // The remaining lines still need laying out before endLayout, so give them
                // a place that is never drawn.
                line.setPosition(QPointF(0, m_height));
                break;
            }
            line.setPosition(QPointF(0, m_height));
            m_height += line.height();
            ++m_drawn;
        }
        m_layout.endLayout();
    }

    const QString &text() const { return m_text; }

    // Draws the lines with their top-left at (`left`, `top`); gives the top of the next line.
    double draw(QPainter &p, double left, double top) const
    {
        for (int i = 0; i < m_drawn; ++i)
            m_layout.lineAt(i).draw(&p, QPointF(left, top));
        return top + m_height;
    }

private:
    QString m_text;
    QTextLayout m_layout;
    double m_height = 0;
    int m_drawn = 0;
};

const QImage &bannerImage()
{
    static const QImage image = QImage::fromData(Constant::voterSlipFooterImage(), "JPG");
    return image;
}

} // namespace

SlipRecord SlipRecord::fromRecord(const nlohmann::json &record)
{
    SlipRecord s;
    if (record.is_object() && record.contains("id"))
        s.id = record["id"];
    s.name = textOf(record, "nameBn");
    s.father = textOf(record, "fatherBn");
    s.mother = textOf(record, "motherBn");
    s.voteCenter = textOf(record, "voteCenterName");
    if (!s.voteCenter)
        s.voteCenter = textOf(record, "areaName");
    if (!s.voteCenter)
        s.voteCenter = textOf(record, "center");
    s.image = textOf(record, "imageUrl");
    return s;
}

SlipGeometry SlipGeometry::forPerRow(int perRow, double centreLine, double nameLine)
{
    SlipGeometry g;
    g.perRow = perRow == 2 ? 2 : 3;
    g.width = contentWidth / g.perRow;
    g.bannerHeight = std::min(bannerPixelHeight, g.width * bannerPixelHeight / bannerPixelWidth);
    if (g.perRow == 2) {
        // Picture box w / 3, slip 2 w / 3 + 9: four rows take 819.03 of the 833.89 points,
        // and the text keeps the 42.82 points below the 64.06-point banner and the picture.
        g.rows = 4;
        g.imageHeight = g.width / 3;
        g.height = 2 * g.imageHeight + 9;
        g.textHeight = g.height - g.bannerHeight - g.imageHeight;
    } else {
        // Six rows of three must share 833.89 points, 138.98 a row, where the two-per-row
        // rule (2 w / 3 + 9) would ask 139.51. The banner (w x 170 / 780 = 42.67) and the
        // framed text keep their size, and the picture takes what is left: the text box is
        // sized for the centre line and two name lines (borders 2 + padding 2 + one 8-point
        // bold line + two 6-point lines; 35.4 points in Noto Sans Bengali), so the picture
        // box is 138.98 - 42.67 - 35.4 = 60.9 points high instead of w / 3 = 65.25.
        g.rows = 6;
        g.height = contentHeight / g.rows;
        g.textHeight = 2 * borderWidth + 2 * textPaddingY + centreLine + 2 * nameLine;
        g.imageHeight = g.height - g.bannerHeight - g.textHeight;
    }
    return g;
}

SlipFonts SlipFonts::current()
{
    SlipFonts fonts;
    if (BanglaFontManager::instance().hasKalpurush()) {
        try {
            fonts.centre = BanglaFontTypeExtension::ts(SlipGeometry::centreFontSize, QFont::Bold).qFont();
            fonts.name = BanglaFontTypeExtension::ts(SlipGeometry::nameFontSize).qFont();
            fonts.legacy = true;
            return fonts;
        } catch (const BanglaFontError &) {
            // Unloaded in between: fall through to the Unicode font.
        }
    }
    fonts.centre = QFont(Assets::bengaliFamily());
    fonts.centre.setPointSizeF(SlipGeometry::centreFontSize);
    fonts.centre.setWeight(QFont::Bold);
    fonts.name = QFont(Assets::bengaliFamily());
    fonts.name.setPointSizeF(SlipGeometry::nameFontSize);
    fonts.legacy = false;
    return fonts;
}

namespace VoterSlipPdf {

int slipsPerPage(int perRow)
{
    return perRow == 2 ? 8 : 18;
}

std::vector<std::vector<SlipRecord>> cut(const std::vector<nlohmann::json> &records, int pagesPerPdf,
                                         int slipsPerPage)
{
    std::vector<std::vector<SlipRecord>> chunks;
    const size_t perFile = size_t(std::max(1, pagesPerPdf * slipsPerPage));
    std::vector<SlipRecord> current;
    current.reserve(std::min(perFile, records.size()));
    for (const nlohmann::json &record : records) {
        current.push_back(SlipRecord::fromRecord(record));
        if (current.size() == perFile) {
            chunks.push_back(std::move(current));
            current = {};
        }
    }
    if (!current.empty())
        chunks.push_back(std::move(current));
    return chunks;
}

Range rangeOf(int index, qint64 perFile, qint64 recordCount)
{
    Range r;
    r.first = perFile * index + 1;
    r.last = std::min(recordCount, perFile * (index + 1));
    return r;
}

QString fileName(qint64 centerId, Range range)
{
    return QStringLiteral("VoteCenter-") + QString::number(centerId) + QStringLiteral("_(")
        + QString::number(range.first) + QLatin1Char('-') + QString::number(range.last)
        + QStringLiteral(")_Velmora.pdf");
}

QString subtitle(Range range)
{
    return englishToBanglaDigit(QString::number(range.first) + QStringLiteral(" থেকে ") + QString::number(range.last));
}

QString centreLine(const SlipRecord &slip, bool legacy)
{
    const QString text = QStringLiteral("কেন্দ্র: ") + slip.voteCenter.value_or(QString());
    // The centre line has no fallback: the converter does not fail.
    return legacy ? BanglaTextExtension::fix(text) : text;
}

QString nameLine(const SlipRecord &slip, bool legacy)
{
    const QString text = slip.name.value_or(QString()) + QStringLiteral(", পিতা: ") + slip.father.value_or(QString())
        + QStringLiteral(", মাতা: ") + slip.mother.value_or(QString());
    return legacy ? safeFixBanglaText(text) : text;
}

QString safeFixBanglaText(const QString &text)
{
    if (text.isEmpty())
        return text;
    try {
        return BanglaTextExtension::fix(text);
    } catch (const std::exception &e) {
        Print::debug(QStringLiteral("Error fixing Bangla text: ") + QString::fromUtf8(e.what())
                     + QStringLiteral(" for text: ") + text);
        return text;
    }
}

QByteArray render(const std::vector<SlipRecord> &slips, const std::vector<QByteArray> &images, int perRow,
                  const SlipFonts &fonts)
{
    if (images.size() != slips.size())
        throw SlipPdfError("Image count does not match the slips");
    // The pictures are decoded on the pool's threads while the slips before them are
    // drawn; the drawing takes each when it gets there. A picture that cannot be read
    // fails the file (what was drawn so far is dropped with it).
    std::vector<size_t> order(images.size());
    std::iota(order.begin(), order.end(), size_t(0));
    QFuture<QImage> pictures =
        QtConcurrent::mapped(order, [&images](size_t i) { return QImage::fromData(images[i]); });
    struct Settle { // nothing may outlive `images` still decoding from it
        QFuture<QImage> &future;
        ~Settle()
        {
            future.cancel();
            future.waitForFinished();
        }
    } settle{pictures};

    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72); // one unit is one point
    writer.setCreator(QStringLiteral("Velmora"));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(SlipGeometry::margin, SlipGeometry::margin, SlipGeometry::margin,
                                               SlipGeometry::margin),
                                     QPageLayout::Point));

    QPainter p;
    if (!p.begin(&writer))
        throw SlipPdfError("Failed to start the PDF document");
    const SlipGeometry g = SlipGeometry::forPerRow(perRow, QFontMetricsF(fonts.centre, &writer).lineSpacing(),
                                                   QFontMetricsF(fonts.name, &writer).lineSpacing());
    const int perPage = g.slipsPerPage();
    const QImage &banner = bannerImage();
    const double textWidth = g.width - 2 * SlipGeometry::borderWidth - 2 * SlipGeometry::textPaddingX;
    // The centre line is mostly the same on every slip of a centre: laid out once while it stays.
    std::optional<Wrapped> centre;

    for (size_t i = 0; i < slips.size(); ++i) {
        const int onPage = int(i % size_t(perPage));
        if (i > 0 && onPage == 0)
            writer.newPage();
        const double x = (onPage % g.perRow) * g.width;
        const double y = (onPage / g.perRow) * g.height;
        const double bottom = y + g.height;

        const QImage picture = pictures.resultAt(int(i));
        if (picture.isNull())
            throw SlipPdfError("Failed to read image");
        if (!banner.isNull())
            p.drawImage(fitted(banner.size(), QRectF(x, y, g.width, g.bannerHeight)), banner);
        const QRectF photoBox(x, y + g.bannerHeight, g.width, g.imageHeight);
        p.drawImage(fitted(picture.size(), photoBox), picture);

        // The framed text: whatever would reach below the slip is left out.
        const double boxTop = photoBox.bottom();
        if (boxTop + 2 * SlipGeometry::borderWidth >= bottom)
            continue;
        const QRectF frame(x + SlipGeometry::borderWidth / 2, boxTop + SlipGeometry::borderWidth / 2,
                           g.width - SlipGeometry::borderWidth, g.textHeight - SlipGeometry::borderWidth);
        p.setPen(QPen(Qt::black, SlipGeometry::borderWidth));
        p.setBrush(Qt::NoBrush);
        p.drawRect(frame.intersected(QRectF(x, y, g.width, g.height - SlipGeometry::borderWidth / 2)));
        const double textLeft = x + SlipGeometry::borderWidth + SlipGeometry::textPaddingX;
        const double textBottom =
            std::min(bottom, boxTop + g.textHeight) - SlipGeometry::borderWidth - SlipGeometry::textPaddingY;
        double textTop = boxTop + SlipGeometry::borderWidth + SlipGeometry::textPaddingY;
        // Every slip has the same room, so the lines that fit do not depend on where it stands.
        const QString centreText = centreLine(slips[i], fonts.legacy);
        if (!centre || centre->text() != centreText)
            centre.emplace(centreText, fonts.centre, &writer, textWidth, textBottom - textTop);
        textTop = centre->draw(p, textLeft, textTop);
        Wrapped(nameLine(slips[i], fonts.legacy), fonts.name, &writer, textWidth, textBottom - textTop)
            .draw(p, textLeft, textTop);
    }
    p.end();
    buffer.close();
    return pdf;
}

} // namespace VoterSlipPdf
