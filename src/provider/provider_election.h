#pragma once

#include "provider/provider_base.h"

// Registered at the root beside the other state objects; it holds nothing and no
// screen reads it, so it is never created.
class ProviderElection : public ProviderBase
{
    Q_OBJECT
public:
    explicit ProviderElection(QObject *parent = nullptr) : ProviderBase(parent) {}
};
