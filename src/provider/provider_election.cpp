/*
 * Checks registration before reading, so an absent object gives null.
 */
#include "provider/provider_election.h"

#include "provider/app_root.h"

ProviderElection *ProviderElection::ifRegistered()
{
    return AppRoot::isRegistered<ProviderElection>() ? &AppRoot::read<ProviderElection>() : nullptr;
}
