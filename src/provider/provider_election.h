#pragma once

// An observable object that holds nothing and never notifies. It is registered at the
// root with the others; no screen reads it, so it is never created.
#include "provider/provider_base.h"

class ProviderElection : public ProviderBase
{
    Q_OBJECT
public:
    ProviderElection() = default;
};
