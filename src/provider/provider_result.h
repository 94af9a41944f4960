#pragma once

// The observable state of the election results (the result and seat lists, the loading flag and the
// counters). Registered at the root at start-up and created at its first read; its content comes with
// its own feature.
#include "provider/provider_base.h"

class ProviderResult : public ProviderBase
{
    Q_OBJECT
public:
    ProviderResult() = default;
};
