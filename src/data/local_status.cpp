/*
 * Supplies the four answers about where a voter lives as one shared JSON array.
 */
#include "data/local_status.h"

const nlohmann::ordered_json &locationStatusList()
{
    using J = nlohmann::ordered_json;
    // "Not Found" is an ordinary row with id 4, so a lookup of that title returns a row, whereas
    // null means that the title is not in the list.
    static const J table = J::array({
        {{"id", 1}, {"title", "Lives in Constituency"}, {"title_bn", "ভোট এলাকায় থাকেন"}, {"icon", "assets/location/in_constituency.png"}},
        {{"id", 2}, {"title", "Lives in Another District"}, {"title_bn", "অন্য জেলায় থাকেন"}, {"icon", "assets/location/other_district.png"}},
        {{"id", 3}, {"title", "Lives Abroad"}, {"title_bn", "বিদেশ থাকেন"}, {"icon", "assets/location/abroad.png"}},
        {{"id", 4}, {"title", "Not Found"}, {"title_bn", "খুঁজে পাওয়া যায়নি"}, {"icon", "assets/location/not_found.png"}},
    });
    return table;
}
