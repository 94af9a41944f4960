/*
 * Finds a count's position by a linear, case-sensitive scan: "TKV" gives 0, "tkv" gives -1.
 */
#include "model/result_party_counts.h"

#include <QLatin1StringView>

int resultPartyCountPosition(QStringView initial)
{
    for (std::size_t i = 0; i < resultPartyCounts.size(); ++i)
        if (initial == QLatin1StringView(resultPartyCounts[i].initial))
            return int(i);
    return -1;
}
