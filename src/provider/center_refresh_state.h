#pragma once

// The hourly refresh rule of one vote centre as a screen shows it. The rule itself is
// CenterRefresh's; this object asks it against the clock of the moment every time it is
// asked (never a value kept from when a bar was built), and tells its screen when the
// answer turns without anybody touching the screen: a list left open past the hour must
// offer its refresh by itself.
//
// What makes the answer turn while nobody touches the screen is the hour running out:
// one single-shot wait (Delay, so tests step it) to the moment the stored download time
// is 60 minutes old. It is set anew when the object is made, when it fires, and at every
// recheck(): the screen rechecks once a download has stored a new time. A wait that fires
// early (a coarse timer, a clock set back) finds the rule still refused and waits again
// for what is left; one that fires late (a machine that slept) leaves the icon grey for
// that long, but a tap always asks the rule anew.
//
// Without a centre the refresh is always allowed and nothing waits.
#include "provider/provider_base.h"

#include <QDateTime>
#include <optional>

class CenterRefreshState : public ProviderBase
{
    Q_OBJECT
public:
    explicit CenterRefreshState(std::optional<qint64> centerId, QObject *parent = nullptr);

    const std::optional<qint64> &centerId() const { return m_centerId; }

    // The rule now (CenterRefresh::allowRefresh and minutesLeftToRefresh at Clock::now()).
    bool allowed() const;
    int minutesLeft() const;

    // The moment a refused refresh becomes allowed; none when it is allowed now.
    std::optional<QDateTime> allowedAt() const;

    // Asks the rule again (the stored time may have changed): `changed` when the answer
    // differs from the one last told, and the wait set to the moment it next turns.
    void recheck();

private:
    void wait();

    const std::optional<qint64> m_centerId;
    bool m_told = true;          // the answer last told
    quint64 m_waitGeneration = 0; // a wait set before the newest one does nothing
};
