/*
 * Supplies the 21 ethnicity answers as one shared JSON array of id, English title and Bengali
 * label.
 */
#include "data/ethnicity.h"

const nlohmann::ordered_json &ethnicityList()
{
    using J = nlohmann::ordered_json;
    // These rows carry no "icon". Since the table is const, reading that key with operator[] is
    // undefined behaviour; use find, contains or value instead.
    static const J table = J::array({
        {{"id", 1}, {"title", "Bengali"}, {"title_bn", "বাঙালি"}},
        {{"id", 2}, {"title", "Chakma"}, {"title_bn", "চাকমা"}},
        {{"id", 3}, {"title", "Marma"}, {"title_bn", "মারমা"}},
        {{"id", 4}, {"title", "Tripura"}, {"title_bn", "ত্রিপুরা"}},
        {{"id", 5}, {"title", "Garo"}, {"title_bn", "গারো"}},
        {{"id", 6}, {"title", "Manipuri"}, {"title_bn", "মণিপুরি"}},
        {{"id", 7}, {"title", "Santal"}, {"title_bn", "সাঁওতাল"}},
        {{"id", 8}, {"title", "Oraon"}, {"title_bn", "ওরাঁও"}},
        {{"id", 9}, {"title", "Munda"}, {"title_bn", "মুন্ডা"}},
        {{"id", 10}, {"title", "Khasi"}, {"title_bn", "খাসিয়া"}},
        {{"id", 11}, {"title", "Rakhine"}, {"title_bn", "রাখাইন"}},
        {{"id", 12}, {"title", "Hajong"}, {"title_bn", "হাজং"}},
        {{"id", 13}, {"title", "Tanchangya"}, {"title_bn", "তঞ্চঙ্গ্যা"}},
        {{"id", 14}, {"title", "Bawm"}, {"title_bn", "বম"}},
        {{"id", 15}, {"title", "Lushai"}, {"title_bn", "লুসাই"}},
        {{"id", 16}, {"title", "Khyang"}, {"title_bn", "ম্রো/খুমি"}},
        {{"id", 17}, {"title", "Pankho"}, {"title_bn", "পাংখো"}},
        {{"id", 18}, {"title", "Chak"}, {"title_bn", "চাক"}},
        {{"id", 19}, {"title", "Koch"}, {"title_bn", "কোচ"}},
        {{"id", 20}, {"title", "Bihari"}, {"title_bn", "বিহারী"}},
        {{"id", 21}, {"title", "Other"}, {"title_bn", "অন্যান্য"}},
    });
    // A copy of the table would have rows at other addresses, so code that compares rows from
    // rowWhere by address must keep working on this reference. The closing catch-all is titled
    // "Other", while the religion list spells its own "Others"; an exact search for one does not
    // find the other.
    return table;
}
