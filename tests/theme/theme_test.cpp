/*
 * Pins the theme's fixed spacings, its shadows and the colour schemes derived from one seed
 * colour.
 */
#include "theme/border_radius.h"
#include "theme/color.h"
#include "theme/gap.h"
#include "theme/padding.h"
#include "theme/shadow.h"
#include "theme/theme.h"

#include <gtest/gtest.h>

TEST(ThemeValues, PaddingGapRadius)
{
    // QMargins takes left, top, right, bottom. A step is 4 units, so p4 is 4 * 4 = 16 and py6 is 6
    // * 4 = 24 above and below.
    EXPECT_EQ(ThemePadding::p4, QMargins(16, 16, 16, 16));
    EXPECT_EQ(ThemePadding::px4, QMargins(16, 0, 16, 0));
    EXPECT_EQ(ThemePadding::py6, QMargins(0, 24, 0, 24));
    EXPECT_EQ(ThemePadding::pr2, QMargins(0, 0, 8, 0));
    EXPECT_EQ(Gap::gx2, QSize(8, 0));
    EXPECT_EQ(Gap::gy2, QSize(0, 8));
    EXPECT_EQ(ThemeBorderRadius::r0, 0);
    EXPECT_EQ(ThemeBorderRadius::r6, 24);
    EXPECT_EQ(4 * ThemeBorderRadius::value, 16);
}

TEST(ThemeValues, Shadows)
{
    ColorScheme noShadow = AppTheme::light();
    // An invalid colour stands for a scheme without a shadow colour; elevated then falls back to
    // black at 0.2 opacity.
    noShadow.shadow = QColor();
    const auto e = ThemeShadow::elevated(noShadow);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].color.rgb(), QColor(Qt::black).rgb());
    EXPECT_NEAR(e[0].color.alphaF(), 0.2, 0.01);
    EXPECT_EQ(e[0].offset, QPointF(0, 8));
    EXPECT_EQ(e[0].blurRadius, 12);
    EXPECT_NEAR(ThemeShadow::primary(AppTheme::light())[0].color.alphaF(), 0.04, 0.01);
    EXPECT_EQ(ThemeShadow::double_(AppTheme::light())[0].offset, QPointF(0, 4));
}

TEST(ThemeValues, SchemesFromTheSeed)
{
    EXPECT_EQ(ThemeColor::mainColor().rgba(), 0xFF0061FFu);
    EXPECT_FALSE(AppTheme::isDark(AppTheme::light()));
    EXPECT_TRUE(AppTheme::isDark(AppTheme::dark()));
    const QColor p = ThemeColor::primary(AppTheme::light());
    // A blue of the seed's hue, darker than the seed (tone 40), not the seed itself.
    EXPECT_NE(p.rgb(), ThemeColor::mainColor().rgb());
    // The seed has an HSL hue of about 217 degrees and a lightness near 127 of 255; the primary
    // may drift 12 degrees but must be darker.
    EXPECT_NEAR(p.hslHue(), ThemeColor::mainColor().hslHue(), 12);
    EXPECT_LT(p.lightness(), ThemeColor::mainColor().lightness());
    EXPECT_GT(AppTheme::light().surface.lightness(), 240);
    EXPECT_LT(AppTheme::dark().surface.lightness(), 30);
}
