#pragma once

// The monthly household income ranges: an answer list of the voter survey (data/attribute_list.h).
#include "data/attribute_list.h"

const nlohmann::ordered_json &incomeRangeList();
