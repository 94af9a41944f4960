#pragma once

#include "theme/theme.h"

#include <QColor>
#include <QPointF>
#include <vector>

struct BoxShadow {
    QColor color;
    QPointF offset;
    double blurRadius = 0;
    double spreadRadius = 0;
};

// Card shadows in the scheme's shadow colour (black when it has none). `double`
// cannot be a C++ name, hence `double_`.
struct ThemeShadow {
    static std::vector<BoxShadow> double_(const ColorScheme &scheme) { return make(scheme, 0.1, 4); }
    static std::vector<BoxShadow> elevated(const ColorScheme &scheme) { return make(scheme, 0.2, 8); }
    static std::vector<BoxShadow> primary(const ColorScheme &scheme) { return make(scheme, 0.04, 4); }

private:
    static std::vector<BoxShadow> make(const ColorScheme &scheme, double opacity, double dy)
    {
        QColor c = scheme.shadow.isValid() ? scheme.shadow : QColor(Qt::black);
        c.setAlphaF(float(opacity));
        return {BoxShadow{c, QPointF(0, dy), 12, 0}};
    }
};
