/*
 * Pins the integer values, texts and colours of two enums. A row's position in its table is the
 * expected value, so moving an enumerator or a row fails here.
 */
#include "constant/enums.h"

#include <gtest/gtest.h>

TEST(Enums, MapLevelInIndexOrderWithItsTextForm)
{
    // The enumerator is union_ because union is a C++ keyword; its text form has no underscore.
    const std::vector<std::pair<MapLevel, const char *>> cases = {
        {MapLevel::constituency, "MapLevel.constituency"}, {MapLevel::country, "MapLevel.country"},
        {MapLevel::district, "MapLevel.district"},         {MapLevel::division, "MapLevel.division"},
        {MapLevel::union_, "MapLevel.union"},              {MapLevel::upazila, "MapLevel.upazila"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(int(cases[i].first), int(i));
        EXPECT_EQ(mapLevelText(cases[i].first), QString::fromLatin1(cases[i].second));
    }
}

TEST(Enums, AlertTypeOrderAndColours)
{
    // Colours are 0xAARRGGBB: 0xFF4CAF50 is opaque, red 4C, green AF, blue 50. rgba() keeps the
    // alpha in the comparison.
    const std::vector<std::pair<AlertType, QRgb>> cases = {{AlertType::success, 0xFF4CAF50u},
                                                           {AlertType::error, 0xFFF44336u},
                                                           {AlertType::info, 0xFF2196F3u},
                                                           {AlertType::warning, 0xFFFFC107u}};
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(int(cases[i].first), int(i));
        EXPECT_EQ(alertTypeColor(cases[i].first).rgba(), cases[i].second);
    }
}
