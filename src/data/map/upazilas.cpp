#include "data/map/upazilas.h"

#include "data/map/boundary_table.h"

const nlohmann::ordered_json &upazilaList()
{
    // A build that throws leaves the table unbuilt; the next read tries again.
    static const nlohmann::ordered_json table = boundary::buildTable(boundary::upazilaSource());
    return table;
}
