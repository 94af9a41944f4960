#pragma once

// One load of the overview state run to its end: the tree is read on a worker thread, so
// even a load from the stored copy ends after the call has returned.
#include "provider/provider_overview_map.h"
#include "support/wait.h"

#include <memory>

inline bool loadToEnd(ProviderOverviewMap &provider, QObject *context = nullptr)
{
    auto done = std::make_shared<bool>(false);
    provider.loadInitialData(context, [done](const ProviderOverviewMap::LoadOutcome &) { *done = true; });
    return waitUntil([done] { return *done; });
}
