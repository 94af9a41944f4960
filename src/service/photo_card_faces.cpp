/*
 * Describes each side of a card as a list of positioned elements and paints that list. layout
 * measures the texts and assets and fixes a rectangle for each element; paint goes through the
 * list in order, so later elements lie over earlier ones. Coordinates are logical pixels on a face
 * 1200 wide, and scaling is left to the painter, as render does for an image. Measuring and
 * painting take the font from faceFont and the pictures from assetImage, which is what keeps the
 * rectangles and the drawn result in agreement. The asset cache is the one state kept between
 * calls.
 */
#include "service/photo_card_faces.h"

#include "platform/assets.h"
#include "service/global_function.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

namespace PhotoCardFaces {
namespace {

// Must equal the width that size() returns for both faces: the right-hand and full-width
// placements count from it.
constexpr qreal kWidth = 1200;

QFont faceFont(qreal size)
{
    QFont font(Assets::bengaliFamily());
    // Pixel sizes are whole numbers, so a fraction would be cut off; the sizes used in this layout
    // are all whole.
    font.setPixelSize(int(size));
    font.setWeight(QFont::Bold);
    // Unhinted outlines keep the layout the same at every scale (screen and export).
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

const QImage &assetImage(const QString &path)
{
    // The backgrounds are large; a flip redraws the face many times.
    static QHash<QString, QImage> cache;
    // A picture that could not be loaded is cached as well, as a null image, and is not asked for
    // again. Use the returned reference before the next call, since an insertion may move the
    // entries of the hash.
    auto it = cache.find(path);
    if (it == cache.end())
        it = cache.insert(path, Assets::image(path));
    return *it;
}

QString orEmpty(const std::optional<QString> &text)
{
    return text.value_or(QString());
}

QString digits(const std::optional<QString> &text)
{
    return text ? englishToBanglaDigit(*text) : QString();
}

// The natural size of a (possibly multi-line) text.
QSizeF textSize(const QString &text, qreal fontSize, qreal lineHeight = 0)
{
    const QFontMetricsF fm(faceFont(fontSize));
    const QStringList lines = text.split(u'\n');
    qreal width = 0;
    for (const QString &line : lines)
        width = std::max(width, fm.horizontalAdvance(line));
    // lineHeight is a factor of the font size, and 0 means the font's own height. Size 39 with
    // factor 1.25 gives 48.75 a line, so two lines are 97.5 high. An empty text still counts as
    // one line, with width 0.
    const qreal line = lineHeight > 0 ? lineHeight * fontSize : fm.ascent() + fm.descent();
    return {width, line * lines.size()};
}

PhotoCardElement text(const QString &name, const QString &content, qreal size)
{
    PhotoCardElement e;
    e.kind = PhotoCardElement::Kind::text;
    e.name = name;
    e.text = content;
    e.fontSize = size;
    return e;
}

PhotoCardElement at(PhotoCardElement e, qreal left, qreal top)
{
    // The rectangle is measured here, so text, font size and lineHeight must be set before an
    // element is placed; this holds for the other placing helpers too.
    e.rect = QRectF(QPointF(left, top), textSize(e.text, e.fontSize, e.lineHeight));
    return e;
}

PhotoCardElement atBottomLeft(PhotoCardElement e, qreal left, qreal bottom, qreal faceHeight)
{
    const QSizeF s = textSize(e.text, e.fontSize, e.lineHeight);
    // bottom is the distance from the face's lower edge to the text's lower edge: 112 on the 1200
    // high front puts that edge at 1088, and more lines grow upwards.
    e.rect = QRectF(QPointF(left, faceHeight - bottom - s.height()), s);
    return e;
}

PhotoCardElement atBottomRight(PhotoCardElement e, qreal right, qreal bottom, qreal faceHeight)
{
    const QSizeF s = textSize(e.text, e.fontSize, e.lineHeight);
    e.rect = QRectF(QPointF(kWidth - right - s.width(), faceHeight - bottom - s.height()), s);
    // The alignment sets each line flush right, so shorter lines also end at kWidth - right.
    e.align = Qt::AlignRight;
    return e;
}

// Across the face: full width, centred, wrapping, starting `top` from the top.
PhotoCardElement across(PhotoCardElement e, qreal top)
{
    e.align = Qt::AlignHCenter;
    qreal height = 0;
    // A text with its own line height breaks only at its newlines, because the wrapping branch of
    // paintText does not apply lineHeight. Other texts wrap at the face width, and their height is
    // measured in a rectangle tall enough not to limit it.
    if (e.lineHeight > 0) {
        height = textSize(e.text, e.fontSize, e.lineHeight).height();
    } else {
        e.wrap = true;
        const QFontMetricsF fm(faceFont(e.fontSize));
        height = fm.boundingRect(QRectF(0, 0, kWidth, 1e6), int(Qt::AlignHCenter | Qt::TextWordWrap), e.text).height();
    }
    e.rect = QRectF(0, top, kWidth, height);
    return e;
}

PhotoCardElement image(const QString &name, const QRectF &rect, PhotoCardElement::Fit fit)
{
    PhotoCardElement e;
    e.kind = PhotoCardElement::Kind::image;
    e.name = name;
    e.rect = rect;
    e.fit = fit;
    return e;
}

PhotoCardElement asset(const QString &name, const QString &path, const QRectF &rect, PhotoCardElement::Fit fit)
{
    PhotoCardElement e = image(name, rect, fit);
    e.asset = path;
    return e;
}

PhotoCardElement box(const QString &name, const QRectF &rect, const QColor &color, qreal radius = 0)
{
    PhotoCardElement e;
    e.kind = PhotoCardElement::Kind::box;
    e.name = name;
    e.rect = rect;
    e.color = color;
    e.radius = radius;
    return e;
}

// An asset `width` wide (or `height` high), the other side from its proportions.
QSizeF assetSize(const QString &path, qreal width, qreal height)
{
    const QImage &img = assetImage(path);
    // Callers give one side and pass 0 for the other. Without a picture there are no proportions
    // to use, so the given side serves for both: (0, 100) gives 100 by 100. With a 400 by 200
    // picture the same call gives 200 by 100.
    if (img.isNull())
        return {width > 0 ? width : height, height > 0 ? height : width};
    const qreal aspect = qreal(img.width()) / img.height();
    return width > 0 ? QSizeF(width, width / aspect) : QSizeF(height * aspect, height);
}

void partyBlock(std::vector<PhotoCardElement> &out, PhotoCardFace face, const PhotoCardContent &c)
{
    const bool front = face == PhotoCardFace::front;
    const qreal h = size(face).height();
    // A candidate of leadParty gets the referendum line alone, without box, logo or symbol. When
    // no candidate is set, the full block below is drawn.
    if (c.candidate && c.candidate->party == leadParty) {
        out.push_back(atBottomRight(text(QStringLiteral("referendum"), referendumText, 30), 180, front ? 54 : 28, h));
        return;
    }
    // On the front this spans 596 to 1156 across and 576 to 1136 down; on the back 590 to 1150 and
    // 764 to 1300.
    const QRectF area = front ? QRectF(kWidth - 44 - 560, h - 64 - 560, 560, 560)
                              : QRectF(kWidth - 50 - 560, h - 50 - 536, 560, 536);
    out.push_back(box(QStringLiteral("partyBox"), area, partyBoxColor));

    const QString logo = c.partyLogo && !c.partyLogo->isEmpty() ? *c.partyLogo : fallbackLogo;
    const QString symbol = orEmpty(c.partyMarka) + symbolSuffix;
    const QSizeF logoBox(300, 300);
    const QSizeF symbolSize = textSize(symbol, 44);
    const QSizeF markSize = assetSize(allianceLogo, 0, 100);
    const QSizeF referendumSize = textSize(referendumText, 36);
    // The column is as wide as its widest member, which touches the right edge of the area; the
    // others are centred on the same axis. If the 300 wide logo is the widest, the front's axis
    // lies at 1156 - 150 = 1006.
    const qreal columnWidth =
        std::max({logoBox.width(), symbolSize.width(), markSize.width(), referendumSize.width()});
    const qreal centre = area.right() - columnWidth / 2;
    // This sum must match the steps that advance y below, including the gap of 8. Only then does
    // the last line end exactly on the lower edge of the area.
    const qreal total = logoBox.height() + 8 + symbolSize.height() + markSize.height() + referendumSize.height();
    qreal y = area.bottom() - total;
    auto centred = [centre](qreal top, QSizeF s) { return QRectF(centre - s.width() / 2, top, s.width(), s.height()); };

    const QRectF square = centred(y, logoBox);
    // A radius of 144 on a 300 wide square is just short of half a side, so the frame looks almost
    // round. The logo inside is 268 wide after the inset of 16 and gets its own clip radius of 96.
    out.push_back(box(QStringLiteral("partyLogoFrame"), square, Qt::white, 24 * 6));
    PhotoCardElement logoImage =
        asset(QStringLiteral("partyLogo"), logo, square.adjusted(16, 16, -16, -16), PhotoCardElement::Fit::contain);
    logoImage.clipRadius = 24 * 4;
    out.push_back(logoImage);
    y += logoBox.height() + 8;

    PhotoCardElement symbolText = text(QStringLiteral("partySymbol"), symbol, 44);
    symbolText.rect = centred(y, symbolSize);
    out.push_back(symbolText);
    y += symbolSize.height();

    out.push_back(asset(QStringLiteral("allianceLogo"), allianceLogo, centred(y, markSize), PhotoCardElement::Fit::fill));
    y += markSize.height();

    PhotoCardElement referendum = text(QStringLiteral("referendum"), referendumText, 36);
    referendum.rect = centred(y, referendumSize);
    out.push_back(referendum);
}

QRectF fitted(const QSizeF &picture, const QRectF &box, PhotoCardElement::Fit fit)
{
    // An empty picture is caught here, before its width is used as a divisor.
    if (picture.isEmpty() || fit == PhotoCardElement::Fit::fill)
        return box;
    QSizeF s = picture;
    if (fit == PhotoCardElement::Fit::fitWidth) {
        // In a box of 1070 by about 357, a 1000 by 200 picture becomes 1070 by 214. A 600 by 800
        // one would be about 1427 high, so it is fitted by height instead and ends up 267.5 wide.
        s = QSizeF(box.width(), box.width() * picture.height() / picture.width());
        // A picture taller than the strip (a portrait rather than a roll entry) is
        // shown whole instead of as a magnified slice of the face.
        if (s.height() > box.height())
            s = picture.scaled(box.size(), Qt::KeepAspectRatio);
    } else {
        s = picture.scaled(box.size(), Qt::KeepAspectRatio);
    }
    return QRectF(box.center().x() - s.width() / 2, box.center().y() - s.height() / 2, s.width(), s.height());
}

void paintText(QPainter &p, const PhotoCardElement &e)
{
    const QFont font = faceFont(e.fontSize);
    p.setFont(font);
    p.setPen(Qt::white);
    // Qt breaks the lines itself here, within the rectangle that across() measured with the same
    // font and flags.
    if (e.wrap) {
        p.drawText(e.rect, int(e.align | Qt::AlignTop | Qt::TextWordWrap), e.text);
        return;
    }
    const QFontMetricsF fm(font);
    const qreal natural = fm.ascent() + fm.descent();
    const qreal line = e.lineHeight > 0 ? e.lineHeight * e.fontSize : natural;
    // A changed line height is shared out above and below the baseline in proportion. With ascent
    // 30, descent 10 and a line of 50, the baseline lies 37.5 below the top of the line.
    const qreal ascent = fm.ascent() * line / natural;
    const QStringList lines = e.text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        const qreal w = fm.horizontalAdvance(lines[i]);
        qreal x = e.rect.left();
        if (e.align & Qt::AlignHCenter)
            x = e.rect.center().x() - w / 2;
        else if (e.align & Qt::AlignRight)
            x = e.rect.right() - w;
        p.drawText(QPointF(x, e.rect.top() + i * line + ascent), lines[i]);
    }
}

void paintImage(QPainter &p, const PhotoCardElement &e)
{
    // An asset path takes precedence over a picture held in the element. If the chosen one is
    // null, nothing is drawn and the space stays as it was.
    const QImage &img = e.asset.isEmpty() ? e.image : assetImage(e.asset);
    if (img.isNull())
        return;
    p.save();
    if (e.clipRadius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(e.rect, e.clipRadius, e.clipRadius);
        p.setClipPath(clip, Qt::IntersectClip);
    } else {
        // The clip is intersected with the one in force, so the face's edge set by paint() still
        // holds; save and restore keep it from reaching the next element.
        p.setClipRect(e.rect, Qt::IntersectClip);
    }
    p.drawImage(fitted(img.size(), e.rect, e.fit), img);
    p.restore();
}

void paintBox(QPainter &p, const PhotoCardElement &e)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(e.color);
    // The radius is held to half of each side, so a large value gives a rounded end instead of an
    // overlapping corner.
    if (e.radius > 0)
        p.drawRoundedRect(e.rect, std::min(e.radius, e.rect.width() / 2), std::min(e.radius, e.rect.height() / 2));
    else
        p.drawRect(e.rect);
    p.restore();
}

} // namespace

QSizeF size(PhotoCardFace face)
{
    return face == PhotoCardFace::front ? QSizeF(1200, 1200) : QSizeF(1200, 1350);
}

QString seatLine(const VoterDetailModel *voter)
{
    QString centre;
    // The first field that is present wins, even if its text is empty; the next is tried only when
    // the optional has no value. Without a voter both labels are still written, with nothing after
    // them.
    if (voter)
        centre = voter->voteCenterName ? *voter->voteCenterName
                 : voter->areaName     ? *voter->areaName
                                       : orEmpty(voter->center);
    return QStringLiteral("আসন: ") + (voter ? orEmpty(voter->constituencyName) : QString())
           + QStringLiteral(", কেন্দ্র: ") + centre;
}

std::vector<PhotoCardElement> layout(PhotoCardFace face, const PhotoCardContent &c)
{
    const bool front = face == PhotoCardFace::front;
    const qreal h = size(face).height();
    const VoterDetailModel *v = c.voter ? &*c.voter : nullptr;
    const QString seat = v ? orEmpty(v->constituencyName) : QString();
    std::vector<PhotoCardElement> out;

    // The background has to be first in the list, or it would cover what was added before it.
    out.push_back(asset(QStringLiteral("background"), front ? frontBackground : backBackground,
                        QRectF(QPointF(0, 0), size(face)), PhotoCardElement::Fit::fill));
    out.push_back(across(text(QStringLiteral("seatLine"), seatLine(v), front ? 30 : 34), front ? 174 : 147));
    const qreal numberSize = front ? 60 : 61;
    const qreal numberTop = front ? 250 : 225;
    // Missing values give an empty text rather than no element, so the named texts are present in
    // the list with or without a voter.
    out.push_back(at(text(QStringLiteral("voterNo"), v ? digits(v->voterNo) : QString(), numberSize),
                     front ? 290 : 278, numberTop));
    out.push_back(at(text(QStringLiteral("serialNo"), v ? digits(v->serialNo) : QString(), numberSize),
                     front ? 945 : 936, numberTop));

    if (front) {
        PhotoCardElement names =
            text(QStringLiteral("names"),
                 QStringLiteral("নাম: ") + (v ? orEmpty(v->nameBn) : QString()) + QStringLiteral("\nপিতা: ")
                     + (v ? orEmpty(v->fatherBn) : QString()),
                 39);
        // Set before across() is called, which uses it to choose fixed lines over wrapping and to
        // work out the height. A name wider than the face therefore stays on one line.
        names.lineHeight = 1.25;
        out.push_back(across(names, 359));
    } else {
        // The strip is three times as wide as high, with margins of 65 on both sides: 65 + 1070 +
        // 65 = 1200. It is listed even without a picture, and paintImage then draws nothing.
        PhotoCardElement voterImage =
            image(QStringLiteral("voterImage"), QRectF(65, 340, 1070, 1070.0 / 3), PhotoCardElement::Fit::fitWidth);
        voterImage.image = c.voterImage;
        out.push_back(voterImage);
    }

    out.push_back(atBottomLeft(text(QStringLiteral("candidateName"), orEmpty(c.candidateName), front ? 30 : 29),
                               front ? 75 : 72, front ? 112 : 87, h));
    out.push_back(atBottomLeft(text(QStringLiteral("candidateSeat"), seat + candidateSuffix, front ? 18 : 17),
                               front ? 75 : 72, front ? 77 : 51, h));
    if (c.hasCandidatePhoto) {
        // The photo's lower edge is fixed and its top follows from the side: on the front 1200 -
        // 300 - 350 = 550, on the back 1350 - 278 - 336 = 736.
        const qreal side = front ? 350 : 336;
        PhotoCardElement photo = image(QStringLiteral("candidatePhoto"),
                                       QRectF(front ? 50 : 48, h - (front ? 300 : 278) - side, side, side),
                                       PhotoCardElement::Fit::contain);
        photo.image = c.candidatePhoto;
        out.push_back(photo);
    }

    // The width is fixed at 512 and the height follows the asset's proportions. The lower edge
    // stays at 1025 on the front and 1202 on the back, so a taller picture grows upwards.
    const QSizeF sloganSize = assetSize(slogan, 512, 0);
    const QRectF sloganRect(QPointF(front ? 50 : 48, h - (front ? 175 : 148) - sloganSize.height()), sloganSize);
    // The order decides which lies on top where the two meet: the slogan on the front, the party
    // block on the back.
    if (front) {
        partyBlock(out, face, c);
        out.push_back(asset(QStringLiteral("slogan"), slogan, sloganRect, PhotoCardElement::Fit::fill));
    } else {
        out.push_back(asset(QStringLiteral("slogan"), slogan, sloganRect, PhotoCardElement::Fit::fill));
        partyBlock(out, face, c);
    }
    return out;
}

void paint(QPainter &painter, PhotoCardFace face, const PhotoCardContent &content)
{
    painter.save();
    // Parts that reach past the face are cut off, and the caller's own clip still applies. The
    // caller gets its painter back with the state it had.
    painter.setClipRect(QRectF(QPointF(0, 0), size(face)), Qt::IntersectClip);
    for (const PhotoCardElement &e : layout(face, content)) {
        switch (e.kind) {
        case PhotoCardElement::Kind::image:
            paintImage(painter, e);
            break;
        case PhotoCardElement::Kind::text:
            paintText(painter, e);
            break;
        case PhotoCardElement::Kind::box:
            paintBox(painter, e);
            break;
        }
    }
    painter.restore();
}

QImage render(PhotoCardFace face, const PhotoCardContent &content, qreal pixelRatio)
{
    const QSizeF s = size(face);
    // At a ratio of 1.5 the front becomes 1800 by 1800 pixels and the back 1800 by 2025.
    QImage image(QSize(int(std::lround(s.width() * pixelRatio)), int(std::lround(s.height() * pixelRatio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The layout stays in logical units and only the painter is scaled, so an image has the same
    // line breaks and positions at another ratio.
    p.scale(pixelRatio, pixelRatio);
    paint(p, face, content);
    // Painting has to end before the image is handed to the caller.
    p.end();
    return image;
}

} // namespace PhotoCardFaces
