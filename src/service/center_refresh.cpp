/*
 * Answers from one stored time per centre whether its voter data may be downloaded again and how
 * long the wait is. storedTime reads and parses that time, and elapsedMinutes and allowedFrom
 * count from it. Nothing here writes the time: whoever completes a download must store it under
 * downloadedKey.
 */
#include "service/center_refresh.h"

#include "platform/clock.h"
#include "service/local_save.h"

QString CenterRefresh::downloadedKey(qint64 centerId)
{
    return QStringLiteral("centerDataDownloadedDateTime_") + QString::number(centerId);
}

namespace {

std::optional<QDateTime> storedTime(qint64 centerId)
{
    const std::optional<QString> text = LocalSave::get(CenterRefresh::downloadedKey(centerId));
    if (!text)
        return std::nullopt;
    const std::optional<QDateTime> at = LocalSave::parseDateTime(*text);
    if (!at || !at->isValid())
        return std::nullopt;
    return at;
}

} // namespace

std::optional<qint64> CenterRefresh::elapsedMinutes(qint64 centerId)
{
    const std::optional<QDateTime> at = storedTime(centerId);
    if (!at)
        return std::nullopt;
    // Truncated toward zero, as a duration's whole minutes are.
    return at->msecsTo(Clock::now()) / 60000;
}

std::optional<QDateTime> CenterRefresh::allowedFrom(qint64 centerId)
{
    const std::optional<QDateTime> at = storedTime(centerId);
    if (!at)
        return std::nullopt;
    return at->addMSecs(qint64(intervalMinutes) * 60000);
}

bool CenterRefresh::allowRefresh(std::optional<qint64> centerId)
{
    if (!centerId)
        return true;
    const std::optional<qint64> elapsed = elapsedMinutes(*centerId);
    // At 59 min 59 s the elapsed value is 59 and the refresh is refused. A stored time ahead of
    // the clock gives zero or less and is refused too.
    return !elapsed || *elapsed >= intervalMinutes;
}

int CenterRefresh::minutesLeftToRefresh(std::optional<qint64> centerId)
{
    if (!centerId)
        return 0;
    const std::optional<qint64> elapsed = elapsedMinutes(*centerId);
    // Above zero just while allowRefresh refuses: 45 elapsed gives 15, 60 gives 0, 75 gives -15.
    return elapsed ? int(intervalMinutes - *elapsed) : 0;
}
