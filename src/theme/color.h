#pragma once

#include <QColor>

struct ColorScheme;

struct ThemeColor {
    // The seed of both themes and the accent of the app bar and selected chips.
    static QColor mainColor() { return QColor::fromRgba(0xFF0061FFu); }
    // The scheme's generated primary colour (not mainColor itself).
    static QColor primary(const ColorScheme &scheme);
};
