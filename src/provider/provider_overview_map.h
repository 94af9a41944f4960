#pragma once

// The observable state of the overview map (its level, camera, map controllers, lists and breadcrumb).
// Registered at the root at start-up and created at its first read; its content comes with its own
// feature.
#include "provider/provider_base.h"

class ProviderOverviewMap : public ProviderBase
{
    Q_OBJECT
public:
    ProviderOverviewMap() = default;
};
