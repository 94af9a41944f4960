/*
 * Supplies six income ranges and an "Unknown" answer as one shared JSON array; the bounds exist
 * only as text, not as numbers.
 */
#include "data/income_range.h"

const nlohmann::ordered_json &incomeRangeList()
{
    using J = nlohmann::ordered_json;
    // A lookup must repeat the taka sign, the spaces and the digit grouping exactly: "৳1,00,000"
    // is one hundred thousand, and "৳100,000" would not match.
    static const J table = J::array({
        {{"id", 1}, {"title", "Below ৳10,000/month"}, {"title_bn", "১০,০০০ টাকার নিচে/মাস"}},
        {{"id", 2}, {"title", "৳10,000 - ৳25,000/month"}, {"title_bn", "১০,০০০ - ২৫,০০০ টাকা/মাস"}},
        {{"id", 3}, {"title", "৳25,000 - ৳50,000/month"}, {"title_bn", "২৫,০০০ - ৫০,০০০ টাকা/মাস"}},
        {{"id", 4}, {"title", "৳50,000 - ৳1,00,000/month"}, {"title_bn", "৫০,০০০ - ১,০০,০০০ টাকা/মাস"}},
        {{"id", 5}, {"title", "৳1,00,000 - ৳2,00,000/month"}, {"title_bn", "১,০০,০০০ - ২,০০,০০০ টাকা/মাস"}},
        {{"id", 6}, {"title", "Above ৳2,00,000/month"}, {"title_bn", "২,০০,০০০ টাকার উপরে/মাস"}},
        {{"id", 7}, {"title", "Unknown"}, {"title_bn", "অজানা"}},
    });
    return table;
}
