#pragma once

// Drives every Qt animation (QVariantAnimation, pauses, groups) by hand, so tests step
// through timed behaviour without waiting for it.
#include <QAbstractAnimation>
#include <QCoreApplication>

class AnimationClock : public QAnimationDriver
{
public:
    AnimationClock() { install(); }
    ~AnimationClock() override { uninstall(); }

    // Qt counts from the moment the driver (re)starts, as its own driver does.
    qint64 elapsed() const override { return m_now - m_startedAt; }

    // Moves time on in frames of 16 ms, delivering the events each frame posts.
    void advance(int ms)
    {
        const qint64 end = m_now + ms;
        while (m_now < end) {
            m_now = std::min(end, m_now + 16);
            advanceAnimation();
            QCoreApplication::sendPostedEvents();
        }
    }
    // Runs every animation running now to its end (a few seconds of frames).
    void settle(int ms = 2000) { advance(ms); }

    void advance() override {} // time only moves through advance(ms)

protected:
    void start() override
    {
        m_startedAt = m_now;
        QAnimationDriver::start();
    }

private:
    qint64 m_now = 0;
    qint64 m_startedAt = 0;
};
