#pragma once

// The voter's occupation status: an answer list of the voter survey (data/attribute_list.h).
#include "data/attribute_list.h"

const nlohmann::ordered_json &serviceStatuList();
