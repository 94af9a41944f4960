#pragma once

// The hourly refresh rule of a vote centre's voter data: a centre may be downloaded
// again once 60 whole minutes have passed since the time stored under
// "centerDataDownloadedDateTime_" + centre id. The time is stored only after a complete
// download, so a centre without one (never downloaded, or its first download failed) may
// always be downloaded: the hour counts from a success, never from a failure. Without a
// centre id the refresh is always allowed. The time is read through Clock::now().
#include <QDateTime>
#include <QString>
#include <optional>

class CenterRefresh
{
public:
    static constexpr int intervalMinutes = 60;

    static QString downloadedKey(qint64 centerId);

    // Whole minutes (truncated toward zero) since the centre's stored download time. No
    // stored time, or a text that is not a date and time, gives none.
    static std::optional<qint64> elapsedMinutes(qint64 centerId);

    // Allowed without a centre id, without a stored time, or from 60 elapsed minutes on. A
    // stored time that does not parse allows the refresh: a new download writes a good one.
    static bool allowRefresh(std::optional<qint64> centerId);
    // 60 minus the elapsed minutes; 0 when allowRefresh has no time to count from.
    static int minutesLeftToRefresh(std::optional<qint64> centerId);
    // The first moment allowRefresh says yes: the stored time 60 minutes on (whole minutes
    // truncated reach 60 exactly there). None when there is no time to count from.
    static std::optional<QDateTime> allowedFrom(qint64 centerId);
};
