/*
 * Derives a full colour scheme from one seed colour by working in CIE Lab. The seed is converted
 * to Lab for its hue, and each palette role then asks for a lightness and a chroma at that hue.
 * The search in tone() lowers the chroma until the colour can be shown in sRGB. The light and dark
 * schemes of the application are each built once, on first use, and shared by reference
 * afterwards.
 */
#include "theme/theme.h"

#include "theme/color.h"

#include <algorithm>
#include <cmath>

namespace {

struct Lab {
    double L, a, b;
};

double srgbToLinear(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double linearToSrgb(double c)
{
    return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}

// D65 white.
constexpr double Xn = 0.95047, Yn = 1.0, Zn = 1.08883;

// Cube root with a straight line near black, where the root would be too steep. Both branches meet
// at 216/24389.
double fLab(double t)
{
    return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16) / 116;
}

double fLabInv(double t)
{
    // The argument is already a cube root here, so its cube is what is compared with the threshold
    // of fLab.
    return t * t * t > 216.0 / 24389.0 ? t * t * t : (116 * t - 16) / (24389.0 / 27.0);
}

Lab toLab(const QColor &c)
{
    const double r = srgbToLinear(c.redF()), g = srgbToLinear(c.greenF()), b = srgbToLinear(c.blueF());
    const double X = 0.4124 * r + 0.3576 * g + 0.1805 * b;
    const double Y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double Z = 0.0193 * r + 0.1192 * g + 0.9505 * b;
    const double fx = fLab(X / Xn), fy = fLab(Y / Yn), fz = fLab(Z / Zn);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

// Returns false when the colour lies outside sRGB.
bool fromLab(const Lab &lab, QColor *out)
{
    const double fy = (lab.L + 16) / 116, fx = fy + lab.a / 500, fz = fy - lab.b / 200;
    const double X = Xn * fLabInv(fx), Y = Yn * fLabInv(fy), Z = Zn * fLabInv(fz);
    const double r = 3.2406 * X - 1.5372 * Y - 0.4986 * Z;
    const double g = -0.9689 * X + 1.8758 * Y + 0.0415 * Z;
    const double b = 0.0557 * X - 0.2040 * Y + 1.0570 * Z;
    // The rounded matrices push valid colours slightly past the limits: white (L 100, a and b 0)
    // gives g of about 1.00008. Without this tolerance white would be refused and tone() could
    // return an invalid colour.
    const double eps = 1e-4;
    if (r < -eps || g < -eps || b < -eps || r > 1 + eps || g > 1 + eps || b > 1 + eps)
        return false;
    // Clamped before the curve because the tolerance lets values just outside 0..1 through, and
    // again after it for QColor::fromRgbF, which expects that range.
    auto ch = [](double v) { return std::clamp(linearToSrgb(std::clamp(v, 0.0, 1.0)), 0.0, 1.0); };
    *out = QColor::fromRgbF(float(ch(r)), float(ch(g)), float(ch(b)));
    return true;
}

} // namespace

QColor ColorScheme::tone(const QColor &seed, double tone, double chroma, double hueShift)
{
    const Lab s = toLab(seed);
    // The shift is in degrees, atan2 works in radians. A grey seed has a and b near zero, so its
    // hue is decided by rounding alone.
    const double hue = std::atan2(s.b, s.a) + hueShift * M_PI / 180.0;
    // Largest chroma up to the asked one that stays inside sRGB at this lightness.
    double lo = 0, hi = chroma;
    QColor best;
    // The grey of this lightness is the fallback when no tried chroma fits.
    fromLab({tone, 0, 0}, &best);
    // Bisection: lo is the highest chroma known to fit, hi the lowest not yet accepted. From 60,
    // the first try is 30, then 45 if that fits or 15 if not; 24 halvings leave a gap far below
    // one visible step.
    for (int i = 0; i < 24; ++i) {
        const double mid = (lo + hi) / 2;
        QColor c;
        if (fromLab({tone, mid * std::cos(hue), mid * std::sin(hue)}, &c)) {
            lo = mid;
            best = c;
        } else {
            hi = mid;
        }
    }
    // The loop only approaches the asked chroma and never tests it, so it is tried here and taken
    // exactly when it fits.
    QColor c;
    if (fromLab({tone, chroma * std::cos(hue), chroma * std::sin(hue)}, &c))
        best = c;
    return best;
}

ColorScheme ColorScheme::fromSeed(const QColor &seed, bool dark)
{
    const Lab s = toLab(seed);
    const double seedChroma = std::hypot(s.a, s.b);
    // A dull seed is raised to chroma 60 so the primary roles stay vivid; a seed of 20 becomes 60,
    // one of 75 keeps 75.
    auto p = [&](double t) { return tone(seed, t, std::max(seedChroma, 60.0)); };
    auto sec = [&](double t) { return tone(seed, t, 20); };
    auto ter = [&](double t) { return tone(seed, t, 30, 60); };
    auto n = [&](double t) { return tone(seed, t, 3); };
    auto nv = [&](double t) { return tone(seed, t, 8); };
    const QColor red = QColor::fromRgb(0xB3, 0x26, 0x1E);
    // The error roles take their hue from this fixed red, so they look alike whatever the seed is.
    auto e = [&](double t) { return tone(red, t, 80); };

    ColorScheme c;
    c.dark = dark;
    // Each colour and its "on" partner lie far apart in lightness for legible text: 40 against 100
    // in light, 80 against 20 in dark. A role changed here needs its partner checked too.
    if (!dark) {
        c.primary = p(40), c.onPrimary = p(100), c.primaryContainer = p(90), c.onPrimaryContainer = p(10);
        c.secondary = sec(40), c.onSecondary = sec(100), c.secondaryContainer = sec(90), c.onSecondaryContainer = sec(10);
        c.tertiary = ter(40), c.onTertiary = ter(100), c.tertiaryContainer = ter(90), c.onTertiaryContainer = ter(10);
        c.error = e(40), c.onError = e(100), c.errorContainer = e(90), c.onErrorContainer = e(10);
        c.background = n(99), c.onBackground = n(10), c.surface = n(98), c.onSurface = n(10);
        c.surfaceVariant = nv(90), c.onSurfaceVariant = nv(30), c.outline = nv(50), c.outlineVariant = nv(80);
        c.inverseSurface = n(20), c.onInverseSurface = n(95), c.inversePrimary = p(80);
        c.surfaceContainerLowest = n(100), c.surfaceContainerLow = n(96), c.surfaceContainer = n(94),
        c.surfaceContainerHigh = n(92), c.surfaceContainerHighest = n(90);
    } else {
        c.primary = p(80), c.onPrimary = p(20), c.primaryContainer = p(30), c.onPrimaryContainer = p(90);
        c.secondary = sec(80), c.onSecondary = sec(20), c.secondaryContainer = sec(30), c.onSecondaryContainer = sec(90);
        c.tertiary = ter(80), c.onTertiary = ter(20), c.tertiaryContainer = ter(30), c.onTertiaryContainer = ter(90);
        c.error = e(80), c.onError = e(20), c.errorContainer = e(30), c.onErrorContainer = e(90);
        c.background = n(10), c.onBackground = n(90), c.surface = n(6), c.onSurface = n(90);
        c.surfaceVariant = nv(30), c.onSurfaceVariant = nv(80), c.outline = nv(60), c.outlineVariant = nv(30);
        c.inverseSurface = n(90), c.onInverseSurface = n(20), c.inversePrimary = p(40);
        c.surfaceContainerLowest = n(4), c.surfaceContainerLow = n(10), c.surfaceContainer = n(12),
        c.surfaceContainerHigh = n(17), c.surfaceContainerHighest = n(22);
    }
    c.shadow = Qt::black;
    c.scrim = Qt::black;
    c.surfaceTint = c.primary;
    return c;
}

const ColorScheme &AppTheme::light()
{
    // Built on the first call and kept until exit, so callers may hold the reference; a main
    // colour that changes later is not picked up.
    static const ColorScheme scheme = ColorScheme::fromSeed(ThemeColor::mainColor(), false);
    return scheme;
}

const ColorScheme &AppTheme::dark()
{
    static const ColorScheme scheme = ColorScheme::fromSeed(ThemeColor::mainColor(), true);
    return scheme;
}

QColor ThemeColor::primary(const ColorScheme &scheme)
{
    return scheme.primary;
}
