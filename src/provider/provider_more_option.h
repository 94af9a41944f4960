#pragma once

// The observable state of the account options (the enrolment PIN flow). Registered at the root at
// start-up and created at its first read; its content comes with its own feature.
#include "provider/provider_base.h"

class ProviderMoreOption : public ProviderBase
{
    Q_OBJECT
public:
    ProviderMoreOption() = default;
};
