/*
 * Checks how the state of an input field becomes its look. outlineState reduces the disabled and
 * focused flags to one state, outline turns that state and a colour scheme into width and colour,
 * and textFieldFill picks the background from the same flags.
 */
#include "theme/input_decoration.h"

#include <gtest/gtest.h>

TEST(InputDecoration, FourOutlines)
{
    const ColorScheme &light = AppTheme::light();
    const struct {
        FieldOutlineState state;
        double width;
        QColor base;
        double alpha;
    } cases[] = {
        {FieldOutlineState::plain, 1, light.onSurface, 0.1},
        {FieldOutlineState::enabled, 1, light.onSurface, 0.5},
        {FieldOutlineState::focused, 2, light.primary, 0.9},
        {FieldOutlineState::error, 1, light.error, light.error.alphaF()},
    };
    for (const auto &c : cases) {
        const FieldOutline o = ThemeInputDecoration::outline(light, c.state);
        EXPECT_EQ(o.width, c.width) << int(c.state);
        // rgb() leaves the alpha out, so colour and opacity are checked apart. The error outline
        // keeps the alpha of its scheme colour.
        EXPECT_EQ(o.color.rgb(), c.base.rgb()) << int(c.state);
        EXPECT_NEAR(o.color.alphaF(), c.alpha, 0.01) << int(c.state);
    }
}

TEST(InputDecoration, FocusedOutlineUnderTheDarkThemeUsesTheOutlineColour)
{
    const ColorScheme &dark = AppTheme::dark();
    const FieldOutline o = ThemeInputDecoration::outline(dark, FieldOutlineState::focused);
    EXPECT_EQ(o.width, 2);
    // Under the light scheme the same state takes the primary colour.
    EXPECT_EQ(o.color.rgb(), dark.outline.rgb());
    EXPECT_NEAR(o.color.alphaF(), 0.9, 0.01);
}

TEST(InputDecoration, DisabledFieldHasThePlainOutlineAndTheDarkerFill)
{
    const ColorScheme &light = AppTheme::light();
    // Disabled wins over focused when both flags are set.
    EXPECT_EQ(ThemeInputDecoration::outlineState(true, true), FieldOutlineState::plain);
    EXPECT_EQ(ThemeInputDecoration::outlineState(false, false), FieldOutlineState::enabled);
    EXPECT_EQ(ThemeInputDecoration::outlineState(false, true), FieldOutlineState::focused);
    EXPECT_EQ(ThemeInputDecoration::textFieldFill(light, true, false), light.surfaceContainerHigh);
    EXPECT_EQ(ThemeInputDecoration::textFieldFill(light, false, true), light.surfaceContainerLowest);
    // The idle fill is half transparent, so what lies behind it shows through.
    const QColor idle = ThemeInputDecoration::textFieldFill(light, false, false);
    EXPECT_EQ(idle.rgb(), light.surfaceContainerLow.rgb());
    EXPECT_NEAR(idle.alphaF(), 0.5, 0.01);
}
