#pragma once

// The look shared by the text field, the drop-down field and the drop-down's search box:
// filled, corner radius 8, content padding 16 and four outlines.
#include "theme/border_radius.h"
#include "theme/theme.h"

#include <QColor>

enum class FieldOutlineState { plain, enabled, focused, error };

struct FieldOutline {
    double width = 1;
    QColor color;
};

struct ThemeInputDecoration {
    static constexpr double radius = ThemeBorderRadius::r2;
    static constexpr int contentPadding = 16;

    // plain: 1, on-surface at 0.1 (also the outline of a disabled field);
    // enabled: 1, on-surface at 0.5; focused: 2, primary (dark theme: outline) at 0.9;
    // error: 1, the error colour.
    static FieldOutline outline(const ColorScheme &scheme, FieldOutlineState state)
    {
        auto withAlpha = [](QColor c, double a) {
            c.setAlphaF(float(a));
            return c;
        };
        switch (state) {
        case FieldOutlineState::plain:
            return {1, withAlpha(scheme.onSurface, 0.1)};
        case FieldOutlineState::enabled:
            return {1, withAlpha(scheme.onSurface, 0.5)};
        case FieldOutlineState::focused: {
            QColor c = AppTheme::isDark(scheme) ? (scheme.outline.isValid() ? scheme.outline : scheme.onBackground)
                                                : scheme.primary;
            return {2, withAlpha(c, 0.9)};
        }
        case FieldOutlineState::error:
            return {1, scheme.error};
        }
        return {1, scheme.onSurface};
    }

    static FieldOutlineState outlineState(bool disabled, bool focused, bool error = false)
    {
        if (disabled)
            return FieldOutlineState::plain;
        if (error)
            return FieldOutlineState::error;
        return focused ? FieldOutlineState::focused : FieldOutlineState::enabled;
    }

    // The text field's fill: disabled darker, focused the lightest, otherwise a half-clear low tone.
    static QColor textFieldFill(const ColorScheme &scheme, bool disabled, bool focused)
    {
        auto orSurface = [&](const QColor &c) { return c.isValid() ? c : scheme.surface; };
        if (disabled)
            return orSurface(scheme.surfaceContainerHigh);
        if (focused)
            return orSurface(scheme.surfaceContainerLowest);
        QColor c = orSurface(scheme.surfaceContainerLow);
        c.setAlphaF(0.5f);
        return c;
    }

    // The drop-down field and its search box.
    static QColor dropDownFill(const ColorScheme &scheme)
    {
        return scheme.surfaceContainerLowest.isValid() ? scheme.surfaceContainerLowest : scheme.surface;
    }
};
