#include "provider/provider_overview_map.h"

bool ProviderOverviewMap::moveToBounds(const LatLngBounds &bounds)
{
    return fitCameraToBounds(areaMapController, bounds);
}
