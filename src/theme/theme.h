#pragma once

#include <QColor>

// Material 3 colour roles generated from a seed colour.
struct ColorScheme {
    bool dark = false;
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor background, onBackground, surface, onSurface;
    QColor surfaceVariant, onSurfaceVariant, outline, outlineVariant;
    QColor shadow, scrim, inverseSurface, onInverseSurface, inversePrimary, surfaceTint;
    // Surface containers (Material 3 tones), handy for cards and sheets.
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh, surfaceContainerHighest;

    // A tone (0 black .. 100 white) of the seed's hue at the given chroma, in CIE LCh.
    static QColor tone(const QColor &seed, double tone, double chroma, double hueShift = 0);
    static ColorScheme fromSeed(const QColor &seed, bool dark);
};

struct AppTheme {
    static const ColorScheme &light();
    static const ColorScheme &dark();
    static bool isDark(const ColorScheme &scheme) { return scheme.dark; }
};
