#include "data/map/districts.h"

#include "data/map/boundary_table.h"

const nlohmann::ordered_json &districtList()
{
    // A build that throws leaves the table unbuilt; the next read tries again.
    static const nlohmann::ordered_json table = boundary::buildTable(boundary::districtSource());
    return table;
}
