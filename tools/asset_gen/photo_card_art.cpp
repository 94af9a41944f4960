// The voter photo card's fixed design: the two card backgrounds, the campaign slogan
// and the alliance mark.
//
// The card's texts and pictures are drawn by the program at fixed places over these
// backgrounds (voter number at 290/250, serial at 945/250, candidate photo at the
// lower left, party block at the lower right, ...); the backgrounds give those places
// their labels, frames and ribbons. The lower right shows the lead party's symbol and
// call: a candidate of another party gets the program's own box drawn over it.
//
// Everything is drawn in the face's logical pixels (1200 wide) and saved at 1.5 times
// that, the size the card is exported at.
#include "alliance_mark.h"
#include "asset_gen.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

namespace {

constexpr qreal kScale = 1.5;
constexpr qreal kWidth = 1200;

const QColor kGreenTop(0x0B, 0x57, 0x36);
const QColor kGreenBottom(0x07, 0x2E, 0x1D);
const QColor kGold(0xF2, 0xC1, 0x4E);
const QColor kGoldDeep(0xD9, 0x9A, 0x1E);
const QColor kRed(0xC8, 0x10, 0x2E);
const QColor kTeal(0x2A, 0x9D, 0x8F);
const QColor kInk(0x0B, 0x2A, 0x1C);

QFont boldFont(const AssetContext &ctx, qreal px)
{
    QFont f(ctx.bengaliBoldFamily);
    f.setPixelSize(int(px));
    f.setWeight(QFont::Bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// The natural line height of the card's text at `px` (as the program lays it out).
qreal lineHeight(const AssetContext &ctx, qreal px)
{
    const QFontMetricsF fm(boldFont(ctx, px));
    return fm.ascent() + fm.descent();
}

qreal textWidth(const AssetContext &ctx, qreal px, const QString &text)
{
    return QFontMetricsF(boldFont(ctx, px)).horizontalAdvance(text);
}

// The vertical middle of Bangla digits drawn with their line box starting at `top`.
qreal digitMiddle(const AssetContext &ctx, qreal px, qreal top)
{
    const QFontMetricsF fm(boldFont(ctx, px));
    const QRectF ink = fm.tightBoundingRect(QStringLiteral("০১২৩৪৫৬৭৮৯"));
    return top + fm.ascent() + ink.center().y();
}

void drawCentredText(QPainter &p, const QRectF &box, const QString &text, const QFont &font, const QColor &color)
{
    p.setFont(font);
    p.setPen(color);
    p.drawText(box, Qt::AlignCenter, text);
}

QPainterPath star(QPointF c, qreal outer, qreal inner)
{
    QPainterPath path;
    for (int k = 0; k < 10; ++k) {
        const qreal r = k % 2 ? inner : outer;
        const qreal b = k * M_PI / 5 - M_PI / 2;
        const QPointF pt = c + QPointF(std::cos(b) * r, std::sin(b) * r);
        k ? path.lineTo(pt) : path.moveTo(pt);
    }
    path.closeSubpath();
    return path;
}

// The alliance mark in the card's gold and green.
void drawCardAllianceMark(QPainter &p, QPointF c, qreal r)
{
    drawAllianceMark(p, c, r,
                     {.ring = kGold,
                      .field = kGreenBottom,
                      .box = Qt::white,
                      .slot = kGreenBottom,
                      .ballot = QColor(0xFB, 0xF7, 0xEC),
                      .ballotEdge = QColor(),
                      .tick = kTeal});
}

// The lead party's symbol: a covered wagon of a caravan, in the party's colour.
void drawCaravan(QPainter &p, QPointF c, qreal s, const QColor &color)
{
    p.save();
    p.translate(c);
    p.scale(s / 100.0, s / 100.0);
    p.setPen(Qt::NoPen);
    // Canopy: three hoops of canvas.
    QPainterPath canopy;
    canopy.moveTo(-62, 8);
    canopy.cubicTo(-66, -52, -30, -64, 0, -64);
    canopy.cubicTo(30, -64, 66, -52, 62, 8);
    canopy.closeSubpath();
    p.setBrush(color);
    p.drawPath(canopy);
    p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(-22, -58), QPointF(-26, 6));
    p.drawLine(QPointF(22, -58), QPointF(26, 6));
    p.setPen(Qt::NoPen);
    // Wagon bed and shaft.
    p.setBrush(color.darker(150));
    p.drawRoundedRect(QRectF(-72, 6, 144, 22), 6, 6);
    p.drawRoundedRect(QRectF(64, 14, 24, 7), 3, 3);
    // Two spoked wheels.
    for (const qreal x : {-40.0, 40.0}) {
        const QPointF w(x, 42);
        p.setBrush(color.darker(150));
        p.drawEllipse(w, 24, 24);
        p.setBrush(Qt::white);
        p.drawEllipse(w, 17, 17);
        p.setPen(QPen(color.darker(150), 4, Qt::SolidLine, Qt::RoundCap));
        for (int k = 0; k < 4; ++k) {
            const qreal a = k * M_PI / 4;
            p.drawLine(w + QPointF(std::cos(a), std::sin(a)) * 16, w - QPointF(std::cos(a), std::sin(a)) * 16);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(color.darker(150));
        p.drawEllipse(w, 6, 6);
    }
    p.restore();
}

QImage canvas(QSizeF logical)
{
    QImage img(QSize(int(logical.width() * kScale), int(logical.height() * kScale)), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

void begin(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.scale(kScale, kScale);
}

// The places the program draws at, per face.
struct FacePlaces {
    qreal height;
    qreal headerHeight;
    QString title;
    qreal numberTop, numberSize, voterNoLeft, serialLeft;
    qreal photoLeft, photoBottom, photoSide;
    qreal nameLeft, nameBottom, nameSize, seatBottom, seatSize;
    qreal referendumBottom;
    QRectF partyBox; // where another party's box covers the lead party's block
};

void drawGround(QPainter &p, const FacePlaces &f)
{
    // Down to the party box the ground lightens towards the top; from there on it is
    // the box's own colour, so another party's box sits in it without a seam.
    const qreal flatFrom = (f.partyBox.top() - 24) / f.height;
    QLinearGradient ground(0, 0, 0, f.height);
    ground.setColorAt(0, kGreenTop);
    ground.setColorAt(flatFrom * 0.55, QColor(0x08, 0x3D, 0x27));
    ground.setColorAt(flatFrom, kGreenBottom);
    ground.setColorAt(1, kGreenBottom);
    p.fillRect(QRectF(0, 0, kWidth, f.height), ground);

    // A faint rising sun behind the header and fine diagonal guilloche lines (not
    // where the party box goes).
    QRadialGradient sun(QPointF(kWidth - 150, 40), 420);
    sun.setColorAt(0, QColor(200, 16, 46, 90));
    sun.setColorAt(1, QColor(200, 16, 46, 0));
    p.fillRect(QRectF(0, 0, kWidth, f.height), sun);
    p.save();
    QPainterPath outside;
    outside.addRect(QRectF(0, 0, kWidth, f.height));
    QPainterPath box;
    box.addRect(f.partyBox);
    p.setClipPath(outside.subtracted(box), Qt::IntersectClip);
    p.setPen(QPen(QColor(255, 255, 255, 9), 2));
    for (qreal x = -f.height; x < kWidth; x += 26)
        p.drawLine(QPointF(x, f.height), QPointF(x + f.height, 0));
    p.restore();

    // Header band with a gold rule under it.
    QLinearGradient band(0, 0, kWidth, 0);
    band.setColorAt(0, QColor(0x05, 0x24, 0x17, 235));
    band.setColorAt(1, QColor(0x0A, 0x44, 0x2B, 200));
    p.fillRect(QRectF(0, 0, kWidth, f.headerHeight), band);
    p.fillRect(QRectF(0, f.headerHeight, kWidth, 5), kGold);
    p.fillRect(QRectF(0, f.headerHeight + 5, kWidth, 3), kRed);

    // Outer frame.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(kGold.red(), kGold.green(), kGold.blue(), 170), 3));
    p.drawRoundedRect(QRectF(14, 14, kWidth - 28, f.height - 28), 28, 28);
}

void drawHeader(QPainter &p, const AssetContext &ctx, const FacePlaces &f)
{
    const qreal markR = f.headerHeight * 0.36;
    drawCardAllianceMark(p, QPointF(40 + markR, f.headerHeight / 2 + 4), markR);
    drawCardAllianceMark(p, QPointF(kWidth - 40 - markR, f.headerHeight / 2 + 4), markR);
    drawCentredText(p, QRectF(160, 8, kWidth - 320, f.headerHeight - 40), f.title, boldFont(ctx, 58), kGold);
    drawCentredText(p, QRectF(160, f.headerHeight - 46, kWidth - 320, 40),
                    QStringLiteral("জাতীয় সংসদ নির্বাচন · ভোটকেন্দ্রে আসুন, ভোট দিন"), boldFont(ctx, 24),
                    QColor(255, 255, 255, 210));
}

// Label chips and value fields around the two numbers the program writes.
void drawNumberRow(QPainter &p, const AssetContext &ctx, const FacePlaces &f)
{
    const qreal middle = digitMiddle(ctx, f.numberSize, f.numberTop);
    const qreal h = 88;
    const qreal top = middle - h / 2;
    auto chip = [&](qreal left, qreal right, const QString &label) {
        const QRectF r(left, top, right - left, h);
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, kGold);
        g.setColorAt(1, kGoldDeep);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(r, 20, 20);
        drawCentredText(p, r, label, boldFont(ctx, 30), kInk);
    };
    auto field = [&](qreal left, qreal right) {
        const QRectF r(left, top, right - left, h);
        p.setPen(QPen(QColor(kGold.red(), kGold.green(), kGold.blue(), 200), 2.5));
        p.setBrush(QColor(255, 255, 255, 26));
        p.drawRoundedRect(r, 20, 20);
    };
    // Room for a 12-digit voter number; the serial chip follows it.
    const qreal voterEnd = f.voterNoLeft + textWidth(ctx, f.numberSize, QStringLiteral("৭২৫০১১০০০০০১")) + 18;
    field(f.voterNoLeft - 28, voterEnd);
    chip(50, f.voterNoLeft - 18, QStringLiteral("ভোটার নং"));
    field(f.serialLeft - 28, kWidth - 50);
    chip(voterEnd + 10, f.serialLeft - 14, QStringLiteral("ক্রমিক নং"));
}

void drawCandidateCorner(QPainter &p, const AssetContext &ctx, const FacePlaces &f)
{
    // Photo frame: a lit disc in a gold-edged rounded square.
    const QRectF frame(f.photoLeft, f.height - f.photoBottom - f.photoSide, f.photoSide, f.photoSide);
    QRadialGradient light(frame.center() + QPointF(0, -frame.height() * 0.1), frame.width() * 0.62);
    light.setColorAt(0, QColor(0x3E, 0xA8, 0x72));
    light.setColorAt(1, QColor(0x0A, 0x44, 0x2B));
    p.setPen(QPen(kGold, 5));
    p.setBrush(light);
    p.drawRoundedRect(frame, 36, 36);
    // Caption tab above the frame.
    const QString caption = QStringLiteral("আপনার আসনের প্রার্থী");
    const QFont captionFont = boldFont(ctx, 22);
    const qreal cw = textWidth(ctx, 22, caption) + 40;
    const QRectF tab(frame.center().x() - cw / 2, frame.top() - 22, cw, 40);
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    p.drawRoundedRect(tab, 20, 20);
    drawCentredText(p, tab, caption, captionFont, Qt::white);

    // Name ribbon behind the candidate's name and seat.
    const qreal nameTop = f.height - f.nameBottom - lineHeight(ctx, f.nameSize);
    const qreal seatBottomEdge = f.height - f.seatBottom;
    const QRectF ribbon(f.nameLeft - 28, nameTop - 8, f.partyBox.left() - 24 - (f.nameLeft - 28), seatBottomEdge - nameTop + 18);
    QPainterPath path;
    path.moveTo(ribbon.topLeft());
    path.lineTo(ribbon.topRight());
    path.lineTo(ribbon.right() - 30, ribbon.center().y());
    path.lineTo(ribbon.bottomRight());
    path.lineTo(ribbon.bottomLeft());
    path.closeSubpath();
    QLinearGradient rg(ribbon.topLeft(), ribbon.topRight());
    rg.setColorAt(0, kRed.darker(115));
    rg.setColorAt(1, kRed);
    p.setBrush(rg);
    p.drawPath(path);
    p.fillRect(QRectF(ribbon.left(), ribbon.top(), 8, ribbon.height()), kGold);
}

// The lead party's block in the lower right: the symbol, its call and the alliance
// mark, a column centred over the referendum line the program writes at right 180.
void drawLeadPartyBlock(QPainter &p, const AssetContext &ctx, const FacePlaces &f)
{
    const QString referendum = QStringLiteral("গণভোটে 'হ্যাঁ' দিন");
    const QString call = QStringLiteral("কোরাভান মার্কায় ভোট দিন");
    // Centred over the referendum line, but never out of the box that covers it for
    // another party.
    const qreal centre = std::min(kWidth - 180 - textWidth(ctx, 30, referendum) / 2,
                                  f.partyBox.right() - 8 - textWidth(ctx, 42, call) / 2);
    const qreal referendumTop = f.height - f.referendumBottom - lineHeight(ctx, 30);
    const qreal markBottom = referendumTop - 2;
    const qreal markTop = markBottom - 100;
    const qreal callHeight = lineHeight(ctx, 42);
    const qreal callTop = markTop - callHeight;
    const qreal squareBottom = callTop - 8;
    const QRectF square(centre - 150, squareBottom - 300, 300, 300);

    // A soft glow behind the badge.
    QRadialGradient glow(square.center(), 230);
    glow.setColorAt(0, QColor(kGold.red(), kGold.green(), kGold.blue(), 70));
    glow.setColorAt(1, QColor(kGold.red(), kGold.green(), kGold.blue(), 0));
    p.save();
    p.setClipRect(f.partyBox);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(square.center(), 230, 230);
    p.restore();

    p.setBrush(Qt::white);
    p.setPen(QPen(kGold, 6));
    p.drawRoundedRect(square, 144, 144);
    drawCaravan(p, square.center() + QPointF(-6, 4), 165, kTeal);

    drawCentredText(p, QRectF(centre - 300, callTop, 600, callHeight), call, boldFont(ctx, 42), Qt::white);
    drawCardAllianceMark(p, QPointF(centre, markTop + 50), 50);
}

void drawNamesPanel(QPainter &p)
{
    const QRectF panel(90, 352, kWidth - 180, 112);
    p.setPen(QPen(QColor(255, 255, 255, 40), 2));
    p.setBrush(QColor(255, 255, 255, 20));
    p.drawRoundedRect(panel, 24, 24);
}

void drawVoterSlipArea(QPainter &p, const AssetContext &ctx)
{
    const QRectF slip(65, 340, 1070, 1070.0 / 3);
    const QRectF card = slip.adjusted(-14, -14, 14, 14);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawRoundedRect(card.translated(0, 6), 22, 22);
    p.setBrush(QColor(0xFB, 0xF7, 0xEC));
    p.setPen(QPen(kGold, 4));
    p.drawRoundedRect(card, 22, 22);
    // A faded alliance mark and ruled lines: the look of a roll entry.
    p.setOpacity(0.08);
    drawCardAllianceMark(p, QPointF(slip.left() + 170, slip.center().y()), 130);
    drawCardAllianceMark(p, QPointF(slip.right() - 170, slip.center().y()), 130);
    p.setOpacity(1);
    p.setPen(QPen(QColor(0, 0, 0, 18), 2));
    for (qreal y = slip.top() + 40; y < slip.bottom(); y += 44)
        p.drawLine(QPointF(slip.left() + 20, y), QPointF(slip.right() - 20, y));
    // Caption under the slip.
    drawCentredText(p, QRectF(65, slip.bottom() + 16, 1070, 34), QStringLiteral("ভোটার তালিকার অংশ"),
                    boldFont(ctx, 22), QColor(255, 255, 255, 190));
}

FacePlaces frontPlaces()
{
    return {1200, 150, QStringLiteral("আমার ভোটার তথ্য"), 250, 60, 290, 945, 50, 300, 350, 75, 112, 30, 77, 18, 54,
            QRectF(kWidth - 44 - 560, 1200 - 64 - 560, 560, 560)};
}

FacePlaces backPlaces()
{
    return {1350, 126, QStringLiteral("আমার ভোটার স্লিপ"), 225, 61, 278, 936, 48, 278, 336, 72, 87, 29, 51, 17, 28,
            QRectF(kWidth - 50 - 560, 1350 - 50 - 536, 560, 536)};
}

void drawFront(AssetContext &ctx)
{
    const FacePlaces f = frontPlaces();
    QImage img = canvas(QSizeF(kWidth, f.height));
    QPainter p(&img);
    begin(p);
    drawGround(p, f);
    drawHeader(p, ctx, f);
    drawNumberRow(p, ctx, f);
    drawNamesPanel(p);
    // A gold rule between the voter's entry and the candidate.
    p.fillRect(QRectF(60, 500, kWidth - 120, 3), QColor(kGold.red(), kGold.green(), kGold.blue(), 160));
    p.setBrush(kGold);
    p.setPen(Qt::NoPen);
    p.drawPath(star(QPointF(kWidth / 2, 501), 16, 7));
    drawCandidateCorner(p, ctx, f);
    drawLeadPartyBlock(p, ctx, f);
    p.end();
    ctx.save(img, QStringLiteral("assets/photo-card-bg.png"));
}

void drawBack(AssetContext &ctx)
{
    const FacePlaces f = backPlaces();
    QImage img = canvas(QSizeF(kWidth, f.height));
    QPainter p(&img);
    begin(p);
    drawGround(p, f);
    drawHeader(p, ctx, f);
    drawNumberRow(p, ctx, f);
    drawVoterSlipArea(p, ctx);
    drawCandidateCorner(p, ctx, f);
    drawLeadPartyBlock(p, ctx, f);
    p.end();
    ctx.save(img, QStringLiteral("assets/photo-card-bg-with-voter-card.png"));
}

// The campaign slogan, a banner 512 x 120 on the card.
void drawSlogan(AssetContext &ctx)
{
    const QSizeF size(512, 120);
    QImage img(QSize(int(size.width() * 2), int(size.height() * 2)), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(2, 2);
    const QRectF banner(4, 10, size.width() - 8, size.height() - 20);
    QLinearGradient g(banner.topLeft(), banner.topRight());
    g.setColorAt(0, kGold);
    g.setColorAt(1, kGoldDeep);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(banner, banner.height() / 2, banner.height() / 2);
    // Red sun on the left end.
    const QPointF sun(banner.left() + banner.height() / 2, banner.center().y());
    p.setBrush(kRed);
    p.drawEllipse(sun, banner.height() / 2 - 8, banner.height() / 2 - 8);
    p.setBrush(kGold);
    p.drawPath(star(sun, 20, 8.5));
    const QRectF words(banner.left() + banner.height() + 4, banner.top() + 4, banner.width() - banner.height() - 20,
                       banner.height() - 8);
    drawCentredText(p, QRectF(words.left(), words.top(), words.width(), words.height() * 0.42),
                    QStringLiteral("ন্যায় ও ঐক্যের"), boldFont(ctx, 24), kInk);
    drawCentredText(p, QRectF(words.left(), words.top() + words.height() * 0.36, words.width(), words.height() * 0.64),
                    QStringLiteral("বাংলাদেশ গড়ি"), boldFont(ctx, 38), kRed.darker(130));
    p.end();
    ctx.save(img, QStringLiteral("assets/vandri-bangladesh.png"));
}

// The alliance's mark, square, shown 100 high.
void drawTessaran(AssetContext &ctx)
{
    QImage img(QSize(300, 300), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    drawCardAllianceMark(p, QPointF(150, 150), 146);
    p.end();
    ctx.save(img, QStringLiteral("assets/tessaran.png"));
}

const AssetRegistrar photoCardArt("photo card art", [](AssetContext &ctx) {
    drawFront(ctx);
    drawBack(ctx);
    drawSlogan(ctx);
    drawTessaran(ctx);
});

} // namespace
