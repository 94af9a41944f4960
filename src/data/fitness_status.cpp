/*
 * Supplies the nine physical condition answers as one shared JSON array, built by the first caller
 * and handed to later ones unchanged.
 */
#include "data/fitness_status.h"

const nlohmann::ordered_json &fitnessOptionsList()
{
    using J = nlohmann::ordered_json;
    // Titles are matched as whole texts: rowByTitle finds row 4 for "Fully Paralyzed" and row 5
    // for "Partially Paralyzed", but null for "Paralyzed". Changing a title therefore cuts the
    // link to values already stored under the old one.
    static const J table = J::array({
        {{"id", 1}, {"title", "Healthy"}, {"title_bn", "সুস্থ্য"}, {"icon", "assets/fitness/healthy.png"}},
        {{"id", 2}, {"title", "Ill"}, {"title_bn", "অসুস্থ্য"}, {"icon", "assets/fitness/ill.png"}},
        {{"id", 3}, {"title", "Elderly"}, {"title_bn", "বয়োবৃদ্ধ"}, {"icon", "assets/fitness/elderly.png"}},
        {{"id", 4}, {"title", "Fully Paralyzed"}, {"title_bn", "পূর্ণ পক্ষাঘাতগ্রস্ত"}, {"icon", "assets/fitness/fully_paralyzed.png"}},
        {{"id", 5}, {"title", "Partially Paralyzed"}, {"title_bn", "আংশিক পক্ষাঘাতগ্রস্ত"}, {"icon", "assets/fitness/partially_paralyzed.png"}},
        {{"id", 6}, {"title", "Life-threatening Illness"}, {"title_bn", "প্রাণঘাতী অসুস্থ্য"}, {"icon", "assets/fitness/life_threatening.png"}},
        {{"id", 7}, {"title", "Autistic"}, {"title_bn", "অটিস্টিক"}, {"icon", "assets/fitness/autistic.png"}},
        {{"id", 8}, {"title", "Mute"}, {"title_bn", "বোবা"}, {"icon", "assets/fitness/mute.png"}},
        {{"id", 9}, {"title", "Deaf"}, {"title_bn", "কালা"}, {"icon", "assets/fitness/deaf.png"}},
    });
    return table;
}
