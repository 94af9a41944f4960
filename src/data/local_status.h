#pragma once

// Where the voter lives now: an answer list of the voter survey (data/attribute_list.h).
#include "data/attribute_list.h"

const nlohmann::ordered_json &locationStatusList();
