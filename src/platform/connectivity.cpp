#include "platform/connectivity.h"

namespace {
std::function<bool()> &source()
{
    static std::function<bool()> fn;
    return fn;
}
} // namespace

bool Connectivity::isOnline()
{
    return source() ? source()() : true;
}

void Connectivity::setSource(std::function<bool()> fn)
{
    source() = std::move(fn);
}

void Connectivity::setOnline(bool online)
{
    source() = [online] { return online; };
}

void Connectivity::reset()
{
    source() = nullptr;
}
