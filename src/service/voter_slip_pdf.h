#pragma once

// Voter slips as PDF pages: the slip record taken from a downloaded voter record, the
// cutting into files, the file names and row texts, the page geometry, and the
// drawing of one file. Nothing here touches the network or the screen; `render` runs
// on a worker thread.
#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <vector>

// What one slip shows, each value as the record had it (absent stays absent).
struct SlipRecord {
    nlohmann::json id;                // carried, not shown
    std::optional<QString> name;      // "nameBn"
    std::optional<QString> father;    // "fatherBn"
    std::optional<QString> mother;    // "motherBn"
    std::optional<QString> voteCenter; // "voteCenterName", else "areaName", else "center"
    std::optional<QString> image;     // "imageUrl": the picture's path under the service address

    static SlipRecord fromRecord(const nlohmann::json &record);
};

// A failure while a file is made; the text is what its row shows after the failure mark.
class SlipPdfError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
    QString message() const { return QString::fromUtf8(what()); }
};

// The size and place of the slips on an A4 page, in points.
struct SlipGeometry {
    static constexpr double pageWidth = 595.275590551181;
    static constexpr double pageHeight = 841.8897637795275;
    static constexpr double margin = 4;
    static constexpr double contentWidth = pageWidth - 2 * margin;   // 587.275590551181
    static constexpr double contentHeight = pageHeight - 2 * margin; // 833.8897637795275
    static constexpr double bannerPixelWidth = 780;
    static constexpr double bannerPixelHeight = 170;
    static constexpr double borderWidth = 1;
    static constexpr double textPaddingX = 4;
    static constexpr double textPaddingY = 1;
    static constexpr double centreFontSize = 8; // bold
    static constexpr double nameFontSize = 6;

    int perRow = 3;
    int rows = 6;
    double width = 0;        // of one slip
    double height = 0;       // of one slip (= one row)
    double bannerHeight = 0; // the banner scaled to the slip's width
    double imageHeight = 0;  // the box the voter's picture is fitted into
    double textHeight = 0;   // what is left for the framed text

    int slipsPerPage() const { return perRow * rows; }

    // Two per row: four rows of 293.64 x 204.76 (picture box w / 3 high, slip 2 w / 3 + 9).
    // Three per row: six rows of 195.76 x 138.98; see the definition for the picture height.
    // `centreLine` and `nameLine` are the line heights of the two text lines' fonts.
    static SlipGeometry forPerRow(int perRow, double centreLine, double nameLine);
};

// The fonts the slip text is set in, and whether the text goes through the legacy converter.
struct SlipFonts {
    QFont centre; // 8 pt bold
    QFont name;   // 6 pt
    bool legacy = false; // Kalpurush with converted text; else Unicode text in Noto Sans Bengali

    // Kalpurush when the legacy font is loaded, else the embedded Noto Sans Bengali.
    static SlipFonts current();
};

namespace VoterSlipPdf {

// Slips per page for the slips-per-row choice: 8 for two, else 18.
int slipsPerPage(int perRow);
// The records cut into files of `pagesPerPdf` x `slipsPerPage` slips; the last holds the rest.
std::vector<std::vector<SlipRecord>> cut(const std::vector<nlohmann::json> &records, int pagesPerPdf,
                                         int slipsPerPage);
// Record numbers (from 1) of file `index`.
struct Range {
    qint64 first = 0;
    qint64 last = 0;
};
Range rangeOf(int index, qint64 perFile, qint64 recordCount);
// "VoteCenter-1234_(1-180)_Velmora.pdf".
QString fileName(qint64 centerId, Range range);
// "১ থেকে ১৮০".
QString subtitle(Range range);

// The two text lines of a slip, converted for the legacy font when `legacy`.
QString centreLine(const SlipRecord &slip, bool legacy);
QString nameLine(const SlipRecord &slip, bool legacy);
// The converted text; when the conversion fails, a debug line and the text unchanged.
QString safeFixBanglaText(const QString &text);

// Draws the slips, `slipsPerPage` to an A4 page, `perRow` to a row, with `images[i]` the
// encoded picture of slip i, and gives the PDF's bytes. Throws SlipPdfError when a
// picture cannot be decoded.
QByteArray render(const std::vector<SlipRecord> &slips, const std::vector<QByteArray> &images, int perRow,
                  const SlipFonts &fonts);

} // namespace VoterSlipPdf
