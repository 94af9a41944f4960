#pragma once

// The program's log lines, by kind:
//  - console(): always written (the start banner);
//  - throttled(): always written, also in release builds, at a limited rate so that a
//    burst of failure lines cannot flood the terminal (failure and result lines);
//  - debug() and longText(): written only in debug builds (request/reply lines, stack
//    traces); in release builds they compile to nothing.
#include <QString>
#include <QStringList>
#include <chrono>
#include <exception>
#include <functional>

class Print
{
public:
#ifdef NDEBUG
    static constexpr bool debugBuild = false;
#else
    static constexpr bool debugBuild = true;
#endif
    enum class Channel { console, throttled, debug };

    static void console(const QString &text);
    static void throttled(const QString &text);
    static void debug(const QString &text)
    {
        if constexpr (debugBuild)
            write(Channel::debug, text);
    }
    // A long text as consecutive debug lines of at most 800 characters each.
    static void longText(const QString &text)
    {
        if constexpr (debugBuild) {
            for (const QString &chunk : chunks(text))
                write(Channel::debug, chunk);
        }
    }

    // Consecutive chunks of at most `size` characters; line breaks are characters like
    // any other. A surrogate pair is never cut in two (that chunk is one shorter).
    static QStringList chunks(const QString &text, int size = 800);

    // Throttling: at most `budget` characters per `pause`; lines beyond wait for the next pause.
    static constexpr int throttleBudget = 12 * 1024;
    static void setThrottlePause(std::chrono::milliseconds pause); // tests
    static int throttledPending();

    // Tests capture the lines; none restores standard output / the debug stream.
    using Sink = std::function<void(Channel, const QString &)>;
    static void setSink(Sink sink);

    // Runs a tap or signal handler so that nothing it throws escapes into the event
    // loop: an exception becomes a throttled line "<what>: <message>".
    template <typename F>
    static void guarded(const char *what, F &&f)
    {
        try {
            f();
        } catch (const std::exception &e) {
            throttled(QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        }
    }

private:
    static void write(Channel channel, const QString &text);
};
