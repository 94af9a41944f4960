#include "data/map/constituencies.h"

#include "data/map/boundary_table.h"

const nlohmann::ordered_json &constituencyList()
{
    // A build that throws leaves the table unbuilt; the next read tries again.
    static const nlohmann::ordered_json table = boundary::buildTable(boundary::constituencySource());
    return table;
}
