#pragma once

#include <QColor>
#include <QString>

// Message kinds shared by alerts and snack bars, in this order.
enum class AlertType { success, error, info, warning };

// Title colour of an alert and background of a snack bar.
inline QColor alertTypeColor(AlertType type)
{
    switch (type) {
    case AlertType::success:
        return QColor::fromRgba(0xFF4CAF50u);
    case AlertType::error:
        return QColor::fromRgba(0xFFF44336u);
    case AlertType::info:
        return QColor::fromRgba(0xFF2196F3u);
    case AlertType::warning:
        return QColor::fromRgba(0xFFFFC107u);
    }
    return {};
}

// Levels of the overview map, in index order 0..5. `union` is a C++ keyword, hence `union_`.
enum class MapLevel { constituency, country, district, division, union_, upazila };

inline QString mapLevelText(MapLevel level)
{
    static const char *names[] = {"constituency", "country", "district", "division", "union", "upazila"};
    return QStringLiteral("MapLevel.") + QLatin1String(names[int(level)]);
}
