/*
 * Supplies the eight blood group answers as one shared JSON array, pairing each stored title with
 * a Bengali label and an icon path.
 */
#include "data/blood_group.h"

const nlohmann::ordered_json &bloodGroupList()
{
    using J = nlohmann::ordered_json;
    // Each row is a list of pairs that begin with a text, which nlohmann::json turns into an
    // object; the ordered type keeps the keys as written.
    static const J table = J::array({
        {{"id", 1}, {"title", "A+"}, {"title_bn", "এ+"}, {"icon", "assets/blood/a_pos.png"}},
        {{"id", 2}, {"title", "A-"}, {"title_bn", "এ-"}, {"icon", "assets/blood/a_neg.png"}},
        {{"id", 3}, {"title", "B+"}, {"title_bn", "বি+"}, {"icon", "assets/blood/b_pos.png"}},
        {{"id", 4}, {"title", "B-"}, {"title_bn", "বি-"}, {"icon", "assets/blood/b_neg.png"}},
        {{"id", 5}, {"title", "AB+"}, {"title_bn", "এবি+"}, {"icon", "assets/blood/ab_pos.png"}},
        {{"id", 6}, {"title", "AB-"}, {"title_bn", "এবি-"}, {"icon", "assets/blood/ab_neg.png"}},
        {{"id", 7}, {"title", "O+"}, {"title_bn", "ও+"}, {"icon", "assets/blood/o_pos.png"}},
        {{"id", 8}, {"title", "O-"}, {"title_bn", "ও-"}, {"icon", "assets/blood/o_neg.png"}},
    });
    // Returned by reference, so row addresses stay the same from call to call.
    return table;
}
