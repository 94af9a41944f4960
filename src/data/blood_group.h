#pragma once

// The blood groups: an answer list of the voter survey (data/attribute_list.h).
#include "data/attribute_list.h"

const nlohmann::ordered_json &bloodGroupList();
