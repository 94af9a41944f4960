// The icons of the voter survey's answer lists (src/data/*): one 96 x 96 PNG per answer,
// a round badge in the list's own tint with a Material symbol in the list's colour.
// Blood groups show the group itself on a drop.
#include "asset_gen.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Draws the survey answer icons and hands each finished image to the asset context under its
// alias. Drawing starts at the registrar at the end, which passes on drawSurveyIcons; that
// function walks two tables, one of blood groups and one of symbol sets that share a tone. Both
// paths begin with the same badge and then paint on top, either a font symbol or a drop with text.
// The symbol size and the drop's coordinates are plain pixel numbers chosen for 96, so they must
// be changed along with kSize.
constexpr int kSize = 96;

// ink colours the symbol or the drop, and in a lighter shade the badge's rim; ground fills the
// badge.
struct Tone {
    QColor ink;
    QColor ground;
};

struct Icon {
    const char *alias;
    const char *symbol; // Material Icons ligature name
};

// One glyph, or the generator stops: a name the font does not know would be drawn as
// letters and pass unnoticed.
void checkSymbol(const QFont &font, const QString &symbol)
{
    QTextLayout layout(symbol, font);
    // glyphRuns() reports only text that has been laid out in a line. Without this step the count
    // would be 0 and every name would be refused.
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int glyphs = 0;
    // A known name such as "church" collapses into one glyph, while an unknown one of six letters
    // gives about six. The text may be split into several runs, so their glyphs are added up.
    for (const QGlyphRun &run : layout.glyphRuns())
        glyphs += int(run.glyphIndexes().size());
    if (glyphs != 1) {
        std::fprintf(stderr, "asset_gen: the icon font has no symbol \"%s\"\n", qPrintable(symbol));
        std::exit(1);
    }
}

QImage badge(const Tone &tone)
{
    QImage img(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, and the corners outside the circle are never
    // painted.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(tone.ink.lighter(170), 2));
    p.setBrush(tone.ground);
    // The 2 pixel pen is centred on the outline, so the rim reaches from 1 to 95 and its smoothed
    // edge is not cut off.
    p.drawEllipse(QRectF(2, 2, kSize - 4, kSize - 4));
    return img;
}

void drawSymbol(AssetContext &ctx, const Tone &tone, const Icon &icon)
{
    QFont font(ctx.iconFamily);
    font.setPixelSize(56);
    const QString symbol = QString::fromLatin1(icon.symbol);
    // Checked with the very font that draws it, before any painting.
    checkSymbol(font, symbol);
    QImage img = badge(tone);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);
    p.setPen(tone.ink);
    p.drawText(QRectF(0, 0, kSize, kSize), Qt::AlignCenter, symbol);
    p.end();
    ctx.save(img, QString::fromLatin1(icon.alias));
}

void drawBloodGroup(AssetContext &ctx, const Tone &tone, const char *alias, const QString &group)
{
    QImage img = badge(tone);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The drop: a circle below, drawn to a point above.
    const QPointF centre(48, 56);
    const qreal r = 26;
    QPainterPath drop;
    drop.moveTo(48, 12);
    // The right side runs from the tip to (74, 56). Its last control point (74, 40) lies straight
    // above that end, so the curve meets the circle without a kink.
    drop.cubicTo(QPointF(56, 26), QPointF(centre.x() + r, centre.y() - 16), QPointF(centre.x() + r, centre.y()));
    // A negative sweep is clockwise in Qt: from (74, 56) through the bottom at (48, 82) to (22,
    // 56). The last curve mirrors the first, back to the tip.
    drop.arcTo(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), 0, -180);
    drop.cubicTo(QPointF(centre.x() - r, centre.y() - 16), QPointF(40, 26), QPointF(48, 12));
    p.setPen(Qt::NoPen);
    p.setBrush(tone.ink);
    p.drawPath(drop);
    QFont font(ctx.bengaliBoldFamily);
    font.setBold(true);
    // Three characters, as in "AB+", get the smaller size to fit the 52 pixel wide drop.
    font.setPixelSize(group.size() > 2 ? 19 : 23);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(centre.x() - r, centre.y() - r + 4, 2 * r, 2 * r), Qt::AlignCenter, group);
    p.end();
    ctx.save(img, QString::fromLatin1(alias));
}

void drawSurveyIcons(AssetContext &ctx)
{
    const Tone blood{QColor(0xC6, 0x28, 0x28), QColor(0xFF, 0xEB, 0xEE)};
    const struct {
        const char *alias;
        const char *group;
    } groups[] = {
        {"assets/blood/a_pos.png", "A+"},   {"assets/blood/a_neg.png", "A-"},  {"assets/blood/b_pos.png", "B+"},
        {"assets/blood/b_neg.png", "B-"},   {"assets/blood/ab_pos.png", "AB+"}, {"assets/blood/ab_neg.png", "AB-"},
        {"assets/blood/o_pos.png", "O+"},   {"assets/blood/o_neg.png", "O-"},
    };
    for (const auto &g : groups)
        drawBloodGroup(ctx, blood, g.alias, QString::fromLatin1(g.group));

    // Vectors, because the sets differ in length.
    const struct {
        Tone tone;
        std::vector<Icon> icons;
    } sets[] = {
        {{QColor(0x00, 0x69, 0x5C), QColor(0xE0, 0xF2, 0xF1)},
         {{"assets/religion/islam.png", "mosque"},
          {"assets/religion/hindu.png", "temple_hindu"},
          {"assets/religion/buddhist.png", "temple_buddhist"},
          {"assets/religion/christian.png", "church"},
          {"assets/religion/others.png", "public"}}},
        {{QColor(0x15, 0x65, 0xC0), QColor(0xE3, 0xF2, 0xFD)},
         {{"assets/location/in_constituency.png", "where_to_vote"},
          {"assets/location/other_district.png", "commute"},
          {"assets/location/abroad.png", "flight"},
          {"assets/location/not_found.png", "location_off"}}},
        {{QColor(0x5E, 0x35, 0xB1), QColor(0xED, 0xE7, 0xF6)},
         {{"assets/influence/general.png", "person"},
          {"assets/influence/local_leader.png", "groups"},
          {"assets/influence/political_leader.png", "campaign"}}},
        {{QColor(0xBF, 0x5B, 0x04), QColor(0xFF, 0xF3, 0xE0)},
         {{"assets/residence/house_owner.png", "house"},
          {"assets/residence/flat_owner.png", "apartment"},
          {"assets/residence/tenant.png", "vpn_key"},
          {"assets/residence/local.png", "cottage"}}},
        {{QColor(0x28, 0x35, 0x93), QColor(0xE8, 0xEA, 0xF6)},
         {{"assets/service/employed.png", "work"},
          {"assets/service/self_employed.png", "handyman"},
          {"assets/service/unemployed.png", "work_off"},
          {"assets/service/student.png", "school"},
          {"assets/service/homemaker.png", "family_restroom"},
          {"assets/service/business_owner.png", "storefront"},
          {"assets/service/industrialist.png", "factory"},
          {"assets/service/retired.png", "weekend"}}},
        {{QColor(0x2E, 0x7D, 0x32), QColor(0xE8, 0xF5, 0xE9)},
         {{"assets/fitness/healthy.png", "favorite"},
          {"assets/fitness/ill.png", "sick"},
          {"assets/fitness/elderly.png", "elderly"},
          {"assets/fitness/fully_paralyzed.png", "accessible"},
          {"assets/fitness/partially_paralyzed.png", "accessible_forward"},
          {"assets/fitness/life_threatening.png", "monitor_heart"},
          {"assets/fitness/autistic.png", "extension"},
          {"assets/fitness/mute.png", "voice_over_off"},
          {"assets/fitness/deaf.png", "hearing_disabled"}}},
    };
    for (const auto &set : sets)
        for (const Icon &icon : set.icons)
            drawSymbol(ctx, set.tone, icon);
}

// The only use of drawSurveyIcons, which is invisible outside this file.
const AssetRegistrar surveyIcons("survey icons", drawSurveyIcons);

} // namespace
