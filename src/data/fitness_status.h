#pragma once

// The voter's physical condition: an answer list of the voter survey (data/attribute_list.h).
#include "data/attribute_list.h"

const nlohmann::ordered_json &fitnessOptionsList();
