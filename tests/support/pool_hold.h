#pragma once

// Keeps every thread of the global thread pool busy until release() (or the end of the
// hold): work handed to the pool meanwhile waits in its queue behind the hold, so a test
// decides when it may run instead of hoping it has not run yet.
#include <QSemaphore>
#include <QThreadPool>

class PoolHold
{
public:
    PoolHold() : m_threads(QThreadPool::globalInstance()->maxThreadCount())
    {
        for (int i = 0; i < m_threads; ++i)
            QThreadPool::globalInstance()->start([this] { m_gate.acquire(); });
    }
    ~PoolHold() { release(); }
    PoolHold(const PoolHold &) = delete;
    PoolHold &operator=(const PoolHold &) = delete;

    // Lets the pool go on and waits until it has run all it was given meanwhile.
    void release()
    {
        if (m_released)
            return;
        m_released = true;
        m_gate.release(m_threads);
        QThreadPool::globalInstance()->waitForDone();
    }

private:
    const int m_threads;
    QSemaphore m_gate;
    bool m_released = false;
};
