/*
 * Supplies the ten occupation answers as one shared JSON array, from which callers pick a row by
 * its exact English title.
 */
#include "data/service_status.h"

const nlohmann::ordered_json &serviceStatuList()
{
    using J = nlohmann::ordered_json;
    // The hyphen and capitals count in a lookup: "Self-Employed" finds row 2, "Self Employed"
    // finds none.
    static const J table = J::array({
        {{"id", 1}, {"title", "Employed"}, {"title_bn", "চাকরিজীবী"}, {"icon", "assets/service/employed.png"}},
        {{"id", 2}, {"title", "Self-Employed"}, {"title_bn", "স্বনিযুক্ত"}, {"icon", "assets/service/self_employed.png"}},
        {{"id", 3}, {"title", "Unemployed"}, {"title_bn", "বেকার"}, {"icon", "assets/service/unemployed.png"}},
        {{"id", 4}, {"title", "Student"}, {"title_bn", "ছাত্র"}, {"icon", "assets/service/student.png"}},
        {{"id", 5}, {"title", "Teacher"}, {"title_bn", "শিক্কক"}, {"icon", "assets/service/student.png"}},
        {{"id", 6}, {"title", "Homemaker"}, {"title_bn", "গৃহিণী"}, {"icon", "assets/service/homemaker.png"}},
        {{"id", 7}, {"title", "Business Owner"}, {"title_bn", "ব্যবসায়ী"}, {"icon", "assets/service/business_owner.png"}},
        {{"id", 8}, {"title", "Industrialist"}, {"title_bn", "শিল্পপতি"}, {"icon", "assets/service/industrialist.png"}},
        {{"id", 9}, {"title", "Retired"}, {"title_bn", "অবসরপ্রাপ্ত"}, {"icon", "assets/service/retired.png"}},
        {{"id", 10}, {"title", "Others"}, {"title_bn", "অন্যান্য"}, {"icon", "assets/service/industrialist.png"}},
    });
    // The static outlives the call, which makes returning a reference valid; the const type keeps
    // callers from altering a table that all of them share.
    return table;
}
