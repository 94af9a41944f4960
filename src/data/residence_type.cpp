/*
 * Supplies the four residence answers as one shared JSON array.
 */
#include "data/residence_type.h"

const nlohmann::ordered_json &residenceTypeList()
{
    using J = nlohmann::ordered_json;
    // Ids follow the list order from 1 while array indexes start at 0: "Tenant" has id 3 but is
    // table[2]. Keep both in step when adding rows.
    static const J table = J::array({
        {{"id", 1}, {"title", "House Owner"}, {"title_bn", "বাড়িওয়ালা"}, {"icon", "assets/residence/house_owner.png"}},
        {{"id", 2}, {"title", "Flat Owner"}, {"title_bn", "ফ্ল্যাট ওনার"}, {"icon", "assets/residence/flat_owner.png"}},
        {{"id", 3}, {"title", "Tenant"}, {"title_bn", "ভাড়াটিয়া"}, {"icon", "assets/residence/tenant.png"}},
        {{"id", 4}, {"title", "Local Resident"}, {"title_bn", "লোকাল"}, {"icon", "assets/residence/local.png"}},
    });
    return table;
}
