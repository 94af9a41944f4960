/*
 * Supplies the three influence answers as one shared JSON array, built on the first call.
 */
#include "data/influence_type.h"

const nlohmann::ordered_json &influenceTypeList()
{
    using J = nlohmann::ordered_json;
    // Local static initialisation is thread-safe in C++, so simultaneous first calls still build
    // one table.
    static const J table = J::array({
        {{"id", 1}, {"title", "General"}, {"title_bn", "সাধারণ"}, {"icon", "assets/influence/general.png"}},
        {{"id", 2}, {"title", "Local Leader"}, {"title_bn", "মাতব্বর"}, {"icon", "assets/influence/local_leader.png"}},
        {{"id", 3}, {"title", "Political Leader"}, {"title_bn", "রাজনৈতিক নেতা"}, {"icon", "assets/influence/political_leader.png"}},
    });
    return table;
}
