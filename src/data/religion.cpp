/*
 * Supplies the five religion answers as one shared JSON array with labels and icon paths.
 */
#include "data/religion.h"

const nlohmann::ordered_json &religionsList()
{
    using J = nlohmann::ordered_json;
    // The outer J::array keeps the table an array whatever its rows look like; the inner braces
    // become objects because their pairs start with a text.
    static const J table = J::array({
        {{"id", 1}, {"title", "Islam"}, {"title_bn", "ইসলাম"}, {"icon", "assets/religion/islam.png"}},
        {{"id", 2}, {"title", "Hindu"}, {"title_bn", "হিন্দুধর্ম"}, {"icon", "assets/religion/hindu.png"}},
        {{"id", 3}, {"title", "Buddhist"}, {"title_bn", "বৌদ্ধ"}, {"icon", "assets/religion/buddhist.png"}},
        {{"id", 4}, {"title", "Christian"}, {"title_bn", "খ্রিষ্টান"}, {"icon", "assets/religion/christian.png"}},
        {{"id", 5}, {"title", "Others"}, {"title_bn", "অন্যান্য"}, {"icon", "assets/religion/others.png"}},
    });
    return table;
}
