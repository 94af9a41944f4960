#pragma once

#include <QObject>
#include <chrono>
#include <functional>

// Asynchronous pauses inside one operation: the 300 ms before a contact action goes on,
// the 400 ms that a search box waits after the last key. On the UI thread through a
// single-shot timer; tests switch to a manual clock and move it forward, so no test sleeps.
namespace Delay {

// Runs `fn` once after `wait`. With a `guard` the call is dropped when the guard is
// destroyed first; without one it always runs.
void after(std::chrono::milliseconds wait, QObject *guard, std::function<void()> fn);

// Tests: while manual, pauses wait for advance() instead of real time.
void setManual(bool manual);
bool isManual();
// Moves the manual clock forward and runs, in order of their due time, every pause that
// falls due on the way (also those added while advancing).
void advance(std::chrono::milliseconds by);
// Pauses still waiting on the manual clock.
int pending();

} // namespace Delay

// Restartable wait: each restart() drops the pending call and waits the full time again.
class Debounce : public QObject
{
public:
    Debounce(std::chrono::milliseconds wait, std::function<void()> fire, QObject *parent = nullptr);

    void restart();
    void cancel();
    bool isPending() const { return m_pending; }

private:
    std::chrono::milliseconds m_wait;
    std::function<void()> m_fire;
    quint64 m_generation = 0;
    bool m_pending = false;
};
