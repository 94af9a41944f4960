#include "heap/heap_peak.h"

#include <algorithm>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

struct Tally {
    bool on = false;
    long long live = 0; // held now, beyond the start (below zero when older blocks went)
    long long peak = 0;
};

constinit thread_local Tally tally;

void *take(std::size_t size)
{
    void *p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    if (tally.on) {
        tally.live += (long long)malloc_usable_size(p);
        tally.peak = std::max(tally.peak, tally.live);
    }
    return p;
}

void give(void *p) noexcept
{
    if (p && tally.on)
        tally.live -= (long long)malloc_usable_size(p);
    std::free(p);
}

} // namespace

// Every form that pairs with the plain deletes is replaced, the nothrow ones too: a block
// from the runtime's own new[] handed to this delete[] is a mismatch to a sanitizer.
void *operator new(std::size_t size) { return take(size); }
void *operator new[](std::size_t size) { return take(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    try {
        return take(size);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}
void *operator new[](std::size_t size, const std::nothrow_t &tag) noexcept { return operator new(size, tag); }
void operator delete(void *p) noexcept { give(p); }
void operator delete[](void *p) noexcept { give(p); }
void operator delete(void *p, std::size_t) noexcept { give(p); }
void operator delete[](void *p, std::size_t) noexcept { give(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { give(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { give(p); }

HeapPeak::HeapPeak()
{
    tally = Tally{true, 0, 0};
}

HeapPeak::~HeapPeak()
{
    tally.on = false;
}

std::size_t HeapPeak::bytes() const
{
    return std::size_t(tally.peak);
}
