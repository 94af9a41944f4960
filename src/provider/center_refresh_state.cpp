#include "provider/center_refresh_state.h"

#include "platform/clock.h"
#include "platform/delay.h"
#include "service/center_refresh.h"

#include <algorithm>
#include <chrono>
#include <limits>

CenterRefreshState::CenterRefreshState(std::optional<qint64> centerId, QObject *parent)
    : ProviderBase(parent), m_centerId(centerId)
{
    m_told = allowed();
    wait();
}

bool CenterRefreshState::allowed() const
{
    return CenterRefresh::allowRefresh(m_centerId);
}

int CenterRefreshState::minutesLeft() const
{
    return CenterRefresh::minutesLeftToRefresh(m_centerId);
}

std::optional<QDateTime> CenterRefreshState::allowedAt() const
{
    if (!m_centerId || allowed())
        return std::nullopt;
    return CenterRefresh::allowedFrom(*m_centerId);
}

void CenterRefreshState::recheck()
{
    const bool now = allowed();
    wait();
    if (now == m_told)
        return;
    m_told = now;
    notifyListeners();
}

void CenterRefreshState::wait()
{
    const quint64 generation = ++m_waitGeneration;
    const std::optional<QDateTime> at = allowedAt();
    if (!at)
        return;
    // At least a millisecond: a refusal whose moment has come on the wall (the clock in
    // between two readings) is asked again on the next turn, never in a loop on this one.
    const qint64 left = std::max<qint64>(1, Clock::now().msecsTo(*at));
    // QTimer counts in int milliseconds; an hour fits, a clock set far back does not.
    const qint64 wait = std::min<qint64>(left, std::numeric_limits<int>::max());
    Delay::after(std::chrono::milliseconds(wait), this, [this, generation] {
        if (generation == m_waitGeneration)
            recheck();
    });
}
