// Party badges, the fallback/app logo and the black-and-white voter-slip banner.
#include "alliance_mark.h"
#include "asset_gen.h"
#include "data/political_parties.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <set>

namespace {

// The row must hold both "color" and "initial": a lookup on a const JSON object does not supply a
// missing key. The colour is read as 0xAARRGGBB.
QColor badgeColor(const nlohmann::ordered_json &row)
{
    const quint32 argb = row["color"].get<quint32>();
    if (argb != 0xFF95A5A6u)
        return QColor::fromRgba(argb);
    // The table gives most parties the same grey; the badges still need to be told apart.
    const QString initial = QString::fromStdString(row["initial"].get<std::string>());
    // The fixed seed replaces Qt's per-process random one, so repeated runs do not reshuffle the
    // colours. The remainder is a hue from 0 to 359; two parties can still get the same or a close
    // one.
    const int hue = int(qHash(initial, 17) % 360);
    return QColor::fromHsl(hue, 150, 95);
}

void drawFittedText(QPainter &p, const QRectF &box, const QString &text, QFont font, int maxPx)
{
    // Tries each size downwards and stops at the first that fits both ways. If none fits, the text
    // is drawn at 9 pixels, the last size tried.
    for (int px = maxPx; px > 8; --px) {
        font.setPixelSize(px);
        const QFontMetricsF fm(font);
        if (fm.horizontalAdvance(text) <= box.width() && fm.height() <= box.height())
            break;
    }
    p.setFont(font);
    p.drawText(box, Qt::AlignCenter, text);
}

void drawBadge(AssetContext &ctx, const nlohmann::ordered_json &row, const QString &alias)
{
    const int size = 256;
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QColor c = badgeColor(row);
    p.setPen(Qt::NoPen);
    p.setBrush(c.lighter(175));
    // The radii are 120 for the pale disc, 106 for the main one and 94 for the white line, which
    // leaves a pale rim 14 pixels wide.
    p.drawEllipse(QRectF(8, 8, size - 16, size - 16));
    p.setBrush(c);
    p.drawEllipse(QRectF(22, 22, size - 44, size - 44));
    p.setPen(QPen(QColor(255, 255, 255, 200), 4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(34, 34, size - 68, size - 68));

    // The independents' badge is known by its file name and shows "IND" in place of the row's
    // initial; its colour still comes from the row.
    const bool independent = alias.endsWith("party_indp.jpg");
    const QString marka = QString::fromStdString(row["marka"].get<std::string>());
    const QString initial = independent ? QStringLiteral("IND") : QString::fromStdString(row["initial"].get<std::string>());
    // Dark text on light party colours (BNP's yellow), white on the rest.
    const bool lightBadge = 0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue() > 170;
    p.setPen(lightBadge ? QColor(0x33, 0x2B, 0x10) : QColor(Qt::white));
    QFont bn(ctx.bengaliBoldFamily);
    drawFittedText(p, QRectF(48, 78, size - 96, 64), marka, bn, 44);
    QFont latin(QStringLiteral("DejaVu Sans"));
    latin.setBold(true);
    drawFittedText(p, QRectF(60, 146, size - 120, 40), initial, latin, 30);
    p.end();
    ctx.save(img, alias);
}

void drawAppLogo(AssetContext &ctx)
{
    const int size = 512;
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size, size);
    g.setColorAt(0, QColor(0x00, 0x61, 0xFF));
    g.setColorAt(1, QColor(0x00, 0x3A, 0xA8));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(16, 16, size - 32, size - 32), 112, 112);
    // A ballot box with a card going in and a tick on it.
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(116, 250, 280, 170), 24, 24);
    p.setBrush(QColor(0x00, 0x4A, 0xC8));
    p.drawRoundedRect(QRectF(176, 266, 160, 18), 9, 9);
    p.setBrush(QColor(0xE9, 0xF1, 0xFF));
    p.save();
    // Moving the origin first makes the card turn about (256, 200) rather than the canvas corner;
    // the tick shares both steps and stays fixed to the card.
    p.translate(256, 200);
    p.rotate(-8);
    p.drawRoundedRect(QRectF(-90, -110, 180, 150), 16, 16);
    QPen tick(QColor(0x2A, 0x9D, 0x8F), 22, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(tick);
    QPainterPath path;
    path.moveTo(-46, -38);
    path.lineTo(-12, -4);
    path.lineTo(52, -74);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.restore();
    p.end();
    ctx.save(img, QStringLiteral("assets/logo/logo.png"));
}

// The ballot is white on a white field here, so the mark is given a valid edge colour; without it
// the ballot's outline would vanish.
void drawSlipBanner(AssetContext &ctx)
{
    // 780 x 170, black and white: slogan, alliance mark, referendum call.
    QImage img(780, 170, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(QPen(Qt::black, 3));
    p.drawRect(QRectF(3, 3, 774, 164));

    // The bold face shares the regular one's family name: ask for the weight.
    QFont bold(ctx.bengaliBoldFamily);
    bold.setWeight(QFont::Bold);
    p.setPen(Qt::black);
    bold.setPixelSize(34);
    p.setFont(bold);
    p.drawText(QRectF(14, 18, 272, 134), Qt::AlignCenter | Qt::TextWordWrap,
               QStringLiteral("ন্যায় ও ঐক্যের\nবাংলাদেশ গড়ি"));
    // Thin rules set the mark apart from the two texts.
    p.setPen(QPen(Qt::black, 2));
    // The rules stand 96 to either side of the mark's centre at x = 390. Its radius of 70 leaves
    // 26 between the ring and each rule, so a larger mark or a moved rule needs this sum redone.
    p.drawLine(QPointF(294, 30), QPointF(294, 140));
    p.drawLine(QPointF(486, 30), QPointF(486, 140));

    // The alliance mark, black on white.
    drawAllianceMark(p, QPointF(390, 85), 70,
                     {.ring = Qt::black,
                      .field = Qt::white,
                      .box = Qt::black,
                      .slot = Qt::white,
                      .ballot = Qt::white,
                      .ballotEdge = Qt::black,
                      .tick = Qt::black});

    bold.setPixelSize(34);
    p.setPen(Qt::black);
    p.setFont(bold);
    p.drawText(QRectF(494, 18, 272, 134), Qt::AlignCenter | Qt::TextWordWrap,
               QStringLiteral("গণভোটে\n'হ্যাঁ' দিন"));
    p.end();
    ctx.save(img, QStringLiteral("assets/images/voter_slip_banner.jpg"), 90);
}

// The lambda runs from main, not at start-up, so the party table and the font families are read
// only when the drawing begins.
const AssetRegistrar partyArt("party art", [](AssetContext &ctx) {
    std::set<std::string> done;
    for (const auto &row : politicalPartiesList()) {
        const std::string logo = row["logo"].get<std::string>();
        // Rows may share a logo file. The first one decides the badge's colour and text; later
        // ones are skipped, so the file is not overwritten and its alias is not listed twice.
        if (!done.insert(logo).second)
            continue;
        drawBadge(ctx, row, QString::fromStdString(logo));
    }
    // These two do not depend on the party rows and are drawn even if the list is empty.
    drawAppLogo(ctx);
    drawSlipBanner(ctx);
});

} // namespace
