#pragma once

// The two faces of a voter's photo card, laid out absolutely in logical pixels of the
// face and drawn with QPainter: the screen shows this drawing and the exported PNG is
// the same drawing at 1.5 times the face's size.
//
// The front (1200 x 1200) shows the seat and centre, voter and serial numbers, the
// voter's and father's names, the seat's candidate with photo, the slogan and the
// party block; the back (1200 x 1350) shows the voter's roll image in place of the names.
//
// The party block: for the alliance's lead party ("TKV") only the referendum line (the
// card's design carries the lead party's symbol); for any other party, or no candidate,
// a box with the party's logo, "<symbol> মার্কায় ভোট দিন", the alliance mark and the
// referendum line.
#include "model/candidate_model.h"
#include "model/voter_detail_model.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>
#include <vector>

class QPainter;

enum class PhotoCardFace { front, back };

// What the faces show: the record, the matched candidate and what was made of it, and
// the two network pictures as far as they have arrived (null: not (yet) there).
struct PhotoCardContent {
    std::optional<VoterDetailModel> voter;
    std::optional<CandidateModel> candidate;
    std::optional<QString> candidateName;
    std::optional<QString> partyLogo;
    std::optional<QString> partyMarka;
    bool hasCandidatePhoto = false; // an address for the candidate's photo exists
    QImage candidatePhoto;
    QImage voterImage;
};

// One thing drawn on a face, in drawing order.
struct PhotoCardElement {
    enum class Kind { image, text, box };
    enum class Fit { fill, contain, fitWidth };

    Kind kind = Kind::text;
    QString name;  // what it is: "background", "seatLine", "voterNo", "partyBox", ...
    QRectF rect;   // its place in the face's logical pixels
    // text
    QString text;
    qreal fontSize = 0;
    qreal lineHeight = 0;  // a multiple of the size; 0: the font's own
    Qt::Alignment align = Qt::AlignLeft;
    bool wrap = false;
    // image: an asset (path) or a picture
    QString asset;
    QImage image;
    Fit fit = Fit::fill;
    qreal clipRadius = 0;
    // box
    QColor color;
    qreal radius = 0;
};

namespace PhotoCardFaces {

inline const QString frontBackground = QStringLiteral("assets/photo-card-bg.png");
inline const QString backBackground = QStringLiteral("assets/photo-card-bg-with-voter-card.png");
inline const QString slogan = QStringLiteral("assets/vandri-bangladesh.png");
inline const QString allianceLogo = QStringLiteral("assets/tessaran.png");
inline const QString fallbackLogo = QStringLiteral("assets/logo/logo.png");
inline const QString leadParty = QStringLiteral("TKV");
inline const QString referendumText = QStringLiteral("গণভোটে 'হ্যাঁ' দিন");
inline const QString symbolSuffix = QStringLiteral(" মার্কায় ভোট দিন");
inline const QString candidateSuffix = QStringLiteral(" সংসদ সদস্য প্রার্থী");
inline const QColor partyBoxColor = QColor::fromRgba(0xFF072E1Du);

QSizeF size(PhotoCardFace face);

// "আসন: " + seat + ", কেন্দ্র: " + the centre's name (else the area's, else the centre).
QString seatLine(const VoterDetailModel *voter);

// The elements of a face in drawing order.
std::vector<PhotoCardElement> layout(PhotoCardFace face, const PhotoCardContent &content);

// Draws a face into `painter` in the face's logical pixels (scale the painter first).
void paint(QPainter &painter, PhotoCardFace face, const PhotoCardContent &content);

// The face drawn at `pixelRatio` times its size.
QImage render(PhotoCardFace face, const PhotoCardContent &content, qreal pixelRatio);

} // namespace PhotoCardFaces
