#pragma once

// Party logos scaled for the screen, decoded once per size: a seat's centre list shows
// hundreds of blocks with the same few logos.
#include <QPixmap>
#include <QString>

namespace PartyLogo {

// The logo at `assetPath` scaled to fit a box of `side` logical pixels at `devicePixelRatio`;
// a null pixmap when the asset cannot be read.
QPixmap pixmap(const QString &assetPath, int side, qreal devicePixelRatio = 1.0);

} // namespace PartyLogo
