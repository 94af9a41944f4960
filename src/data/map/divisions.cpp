#include "data/map/divisions.h"

#include "data/map/boundary_table.h"

const nlohmann::ordered_json &divisionList()
{
    // A build that throws leaves the table unbuilt; the next read tries again.
    static const nlohmann::ordered_json table = boundary::buildTable(boundary::divisionSource());
    return table;
}
