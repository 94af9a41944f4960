#include "service/print.h"

#include "platform/ui_answer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <deque>
#include <mutex>

namespace {

// Lines come from worker threads too (a reader that refuses what it reads, say): the queue,
// the window and the sink are used under this lock. Recursive, so that a sink may print.
std::recursive_mutex &printLock()
{
    static std::recursive_mutex m;
    return m;
}

Print::Sink &sink()
{
    static Print::Sink s;
    return s;
}

struct Throttle {
    std::deque<QString> queue;
    int spent = 0;             // characters written in the current window
    bool waiting = false;      // a pause is running
    QElapsedTimer window;      // start of the current window
    std::chrono::milliseconds pause{1000};
};

Throttle &throttle()
{
    static Throttle t;
    return t;
}

void emitLine(const QString &line)
{
    Print::Sink &s = sink();
    if (s) {
        s(Print::Channel::throttled, line);
        return;
    }
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void drain();

// The rest of the queue goes out once the pause is over. The timer runs on the application's
// thread: a worker's thread may have no event loop to run it.
void resumeAfter(std::chrono::milliseconds left)
{
    auto resume = [] {
        std::lock_guard lock(printLock());
        Throttle &t = throttle();
        t.waiting = false;
        t.window.start();
        t.spent = 0;
        drain();
    };
    auto start = [left, resume] { QTimer::singleShot(left, QCoreApplication::instance(), resume); };
    // Started at once on the application's thread, handed to it from any other.
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        start();
    else
        UiAnswer::post(start);
}

// Called under printLock().
void drain()
{
    Throttle &t = throttle();
    if (t.waiting)
        return;
    if (!t.window.isValid() || t.window.elapsed() >= t.pause.count()) {
        t.window.start();
        t.spent = 0;
    }
    while (!t.queue.empty()) {
        if (t.spent >= Print::throttleBudget && QCoreApplication::instance()) {
            t.waiting = true;
            resumeAfter(std::chrono::milliseconds(std::max<qint64>(0, t.pause.count() - t.window.elapsed())));
            return;
        }
        const QString line = t.queue.front();
        t.queue.pop_front();
        t.spent += int(line.size()) + 1;
        emitLine(line);
    }
}

} // namespace

void Print::console(const QString &text)
{
    write(Channel::console, text);
}

void Print::throttled(const QString &text)
{
    std::lock_guard lock(printLock());
    // Each line of the text counts on its own, as a terminal would show it.
    for (const QString &line : text.split(QLatin1Char('\n')))
        throttle().queue.push_back(line);
    drain();
}

QStringList Print::chunks(const QString &text, int size)
{
    QStringList out;
    if (size < 2)
        size = 2;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype len = std::min<qsizetype>(size, text.size() - start);
        if (start + len < text.size() && text.at(start + len - 1).isHighSurrogate())
            --len;
        out.append(text.mid(start, len));
        start += len;
    }
    return out;
}

void Print::setThrottlePause(std::chrono::milliseconds pause)
{
    std::lock_guard lock(printLock());
    throttle().pause = pause;
}

int Print::throttledPending()
{
    std::lock_guard lock(printLock());
    return int(throttle().queue.size());
}

void Print::setSink(Sink s)
{
    std::lock_guard lock(printLock());
    sink() = std::move(s);
}

void Print::write(Channel channel, const QString &text)
{
    std::lock_guard lock(printLock());
    Sink &s = sink();
    if (s) {
        s(channel, text);
        return;
    }
    FILE *out = channel == Channel::debug ? stderr : stdout;
    std::fputs(text.toUtf8().constData(), out);
    std::fputc('\n', out);
    std::fflush(out);
}
