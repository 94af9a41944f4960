#pragma once

// The observable state of the whole-country map (its camera, map controller, lists and flags).
// Registered at the root at start-up and created at its first read; its content comes with its own
// feature.
#include "provider/provider_base.h"

class ProviderWholeCountryMap : public ProviderBase
{
    Q_OBJECT
public:
    ProviderWholeCountryMap() = default;
};
