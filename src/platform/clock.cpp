/*
 * Answers from a replaceable function held in one static, shared by all callers, and falls back to
 * the system clock when none is set.
 */
#include "platform/clock.h"

namespace {
std::function<QDateTime()> &source()
{
    static std::function<QDateTime()> fn;
    return fn;
}
} // namespace

QDateTime Clock::now()
{
    return source() ? source()() : QDateTime::currentDateTime();
}

void Clock::setNow(const QDateTime &fixed)
{
    source() = [fixed] { return fixed; };
}

void Clock::setSource(std::function<QDateTime()> fn)
{
    source() = std::move(fn);
}

void Clock::reset()
{
    source() = nullptr;
}
