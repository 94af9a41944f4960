/*
 * Follows voter slips from JSON records to finished PDF bytes. Records become SlipRecord values,
 * whose optional fields feed the printed centre and name lines; cut then splits the records into
 * files of a fixed number of pages, and render draws one such chunk with one picture per slip. The
 * slips per row decide the slips per page, and through that the file ranges, the slip geometry and
 * the page count, so the same figures (8 and 18 a page) return in several tests.
 */
#include "service/voter_slip_pdf.h"

#include "merundal/bangla_font_manager.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using json = nlohmann::json;

// Counts page objects in the raw PDF bytes. The `[^s]` keeps the page tree's `/Type /Pages` node
// out of the count, and Latin-1 turns each byte into one character, so binary streams can't upset
// the conversion.
int pageCount(const QByteArray &pdf)
{
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    return int(QString::fromLatin1(pdf).count(page));
}

QByteArray png(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

// Ids run from 1 to n, so an id equals the slip's position; the cutting test relies on this when
// it compares a chunk's first id with its range.
std::vector<json> records(int n)
{
    std::vector<json> out;
    for (int i = 1; i <= n; ++i)
        out.push_back({{"id", i}, {"nameBn", "রহিমা খাতুন"}, {"imageUrl", "/p/" + std::to_string(i) + ".png"}});
    return out;
}

} // namespace

TEST(SlipRecord, TakesValuesUnchangedAndFallsBackForTheCentre)
{
    struct Case {
        json record;
        std::optional<QString> centre;
    };
    // The centre is taken from voteCenterName, then areaName, then center, and a JSON null counts
    // as missing. With none of them the field stays nullopt, yet the printed line keeps its label.
    const std::vector<Case> cases{
        {{{"voteCenterName", "ক কেন্দ্র"}, {"areaName", "খ গ্রাম"}, {"center", "গ বিদ্যালয়"}}, QStringLiteral("ক কেন্দ্র")},
        {{{"areaName", "খ গ্রাম"}, {"center", "গ বিদ্যালয়"}}, QStringLiteral("খ গ্রাম")},
        {{{"voteCenterName", nullptr}, {"areaName", nullptr}, {"center", "গ বিদ্যালয়"}}, QStringLiteral("গ বিদ্যালয়")},
        {json::object(), std::nullopt},
    };
    for (const Case &c : cases) {
        const SlipRecord s = SlipRecord::fromRecord(c.record);
        EXPECT_EQ(s.voteCenter, c.centre) << c.record.dump();
        EXPECT_EQ(VoterSlipPdf::centreLine(s, false), QStringLiteral("কেন্দ্র: ") + c.centre.value_or(QString()));
    }

    const SlipRecord full = SlipRecord::fromRecord({{"id", 501200007},
                                                    {"nameBn", "মোছাঃ রহিমা খাতুন"},
                                                    {"fatherBn", "আব্দুল করিম"},
                                                    {"imageUrl", "/files/voters/photo/501200007.png"}});
    EXPECT_EQ(full.id, json(501200007));
    EXPECT_EQ(full.image, QStringLiteral("/files/voters/photo/501200007.png"));
    EXPECT_FALSE(full.mother.has_value());
    // The missing mother leaves her label in place with nothing after it, trailing space included.
    EXPECT_EQ(VoterSlipPdf::nameLine(full, false), QStringLiteral("মোছাঃ রহিমা খাতুন, পিতা: আব্দুল করিম, মাতা: "));
}

TEST(SlipRecord, LegacyLinesGoThroughTheConverter)
{
    const SlipRecord s = SlipRecord::fromRecord({{"areaName", "কি"}, {"nameBn", "কি"}});
    QStringList codes;
    // Code points are compared as four-digit hex, so a mismatch shows which character differs. The
    // last two show the reordering: the vowel sign (0077) comes before its consonant (004B),
    // though Unicode stores it after.
    for (QChar c : VoterSlipPdf::centreLine(s, true))
        codes.append(QString::number(c.unicode(), 16).rightJustified(4, QLatin1Char('0')).toUpper());
    EXPECT_EQ(codes.join(' '), QStringLiteral("2021 004B 203A 0060 00AA 003A 0020 0077 004B"));
    EXPECT_TRUE(VoterSlipPdf::nameLine(s, true).startsWith(QString(QChar(0x0077)) + QChar(0x004B) + QChar(',')));
    EXPECT_EQ(VoterSlipPdf::safeFixBanglaText(QString()), QString());
    EXPECT_EQ(VoterSlipPdf::safeFixBanglaText(QStringLiteral("Rahima")), QStringLiteral("Rahima"));
}

TEST(SlipFiles, CuttingRangesNamesAndSubtitles)
{
    struct Case {
        int count, perRow, pages;
        std::vector<std::pair<const char *, const char *>> files; // name range, subtitle
    };
    // Slips per file are pages times slips per page: 10 × 18 = 180, so 181 slips leave one for a
    // second file, and 5 × 8 = 40, so 81 slips make files of 40, 40 and 1. No records make no
    // file.
    const std::vector<Case> cases{
        {181, 3, 10, {{"1-180", "১ থেকে ১৮০"}, {"181-181", "১৮১ থেকে ১৮১"}}},
        {180, 3, 10, {{"1-180", "১ থেকে ১৮০"}}},
        {81, 2, 5, {{"1-40", "১ থেকে ৪০"}, {"41-80", "৪১ থেকে ৮০"}, {"81-81", "৮১ থেকে ৮১"}}},
        {0, 3, 10, {}},
    };
    for (const Case &c : cases) {
        const int perPage = VoterSlipPdf::slipsPerPage(c.perRow);
        const auto chunks = VoterSlipPdf::cut(records(c.count), c.pages, perPage);
        // Must stop the test on a mismatch, because the loop below indexes c.files by chunk.
        ASSERT_EQ(chunks.size(), c.files.size()) << c.count;
        qint64 seen = 0;
        for (size_t i = 0; i < chunks.size(); ++i) {
            // The index counts from 0 while the range counts from 1 and ends at the total: index 1
            // with 180 a file and 181 slips gives 181 to 181.
            const auto range = VoterSlipPdf::rangeOf(int(i), qint64(c.pages) * perPage, c.count);
            EXPECT_EQ(VoterSlipPdf::fileName(6101, range),
                      QStringLiteral("VoteCenter-6101_(%1)_Velmora.pdf").arg(QLatin1String(c.files[i].first)));
            EXPECT_EQ(VoterSlipPdf::subtitle(range), QString::fromUtf8(c.files[i].second));
            EXPECT_EQ(qint64(chunks[i].size()), range.last - range.first + 1);
            EXPECT_EQ(chunks[i].front().id, json(range.first)); // consecutive, in order
            seen += qint64(chunks[i].size());
        }
        EXPECT_EQ(seen, c.count);
    }
    EXPECT_EQ(VoterSlipPdf::slipsPerPage(2), 8);
    EXPECT_EQ(VoterSlipPdf::slipsPerPage(3), 18);
}

TEST(SlipGeometry, RowsFitTheA4ContentArea)
{
    const SlipFonts fonts = SlipFonts::current();
    const double centre = QFontMetricsF(fonts.centre).lineSpacing();
    const double name = QFontMetricsF(fonts.name).lineSpacing();

    const SlipGeometry two = SlipGeometry::forPerRow(2, centre, name);
    EXPECT_DOUBLE_EQ(two.width, 293.6377952755905);
    EXPECT_NEAR(two.height, 204.758530183727, 1e-9);
    EXPECT_NEAR(two.imageHeight, two.width / 3, 1e-9);
    EXPECT_EQ(two.slipsPerPage(), 8);
    EXPECT_LE(two.rows * two.height, SlipGeometry::contentHeight);

    const SlipGeometry three = SlipGeometry::forPerRow(3, centre, name);
    EXPECT_NEAR(three.width, 195.758530183727, 1e-9);
    EXPECT_EQ(three.slipsPerPage(), 18);
    // Six rows are compared with a small tolerance, so rounding in the sum can't fail a page that
    // is exactly full.
    EXPECT_LE(three.rows * three.height, SlipGeometry::contentHeight + 1e-9);
    EXPECT_NEAR(three.bannerHeight, three.width * 170 / 780, 1e-9);
    // The picture gives way so that the banner, the picture and a text box with the centre
    // line and two name lines stand in one row.
    EXPECT_NEAR(three.bannerHeight + three.imageHeight + three.textHeight, three.height, 1e-9);
    EXPECT_GE(three.textHeight, 4 + centre + 2 * name - 1e-9);
    EXPECT_LT(three.imageHeight, three.width / 3);
    EXPECT_GT(three.imageHeight, 40);
}

TEST(SlipPdf, PagesFollowTheSlipsPerPage)
{
    const SlipFonts fonts = SlipFonts::current();
    // 37 slips are fewer than the 180 a file holds, so the first chunk has them all.
    const auto chunk = VoterSlipPdf::cut(records(37), 10, 18).front();
    const std::vector<QByteArray> images(chunk.size(), png(120, 150));
    const QByteArray three = VoterSlipPdf::render(chunk, images, 3, fonts);
    EXPECT_TRUE(three.startsWith("%PDF-"));
    EXPECT_EQ(pageCount(three), 3); // 18 + 18 + 1
    EXPECT_TRUE(three.contains("/MediaBox [0 0 595"));
    EXPECT_TRUE(three.contains("/FontFile2")); // the font is embedded
    // The same 37 slips at 8 a page fill four pages and put 5 on a fifth.
    EXPECT_EQ(pageCount(VoterSlipPdf::render(chunk, images, 2, fonts)), 5); // 8 a page
}

TEST(SlipPdf, APictureThatCannotBeReadFailsTheFile)
{
    const auto chunk = VoterSlipPdf::cut(records(3), 10, 18).front();
    std::vector<QByteArray> images(chunk.size(), png(120, 150));
    // Only the middle picture is unreadable; its neighbours are valid, so one bad picture is
    // enough to fail the whole render.
    images[1] = QByteArray("<html>not found</html>");
    try {
        VoterSlipPdf::render(chunk, images, 3, SlipFonts::current());
        FAIL() << "no failure";
    } catch (const SlipPdfError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Failed to read image"));
    }
}
