#pragma once

// Pauses wait for advance() while this lives, so tests step through time instead of sleeping.
#include "platform/delay.h"

class ManualDelay
{
public:
    ManualDelay() { Delay::setManual(true); }
    ~ManualDelay() { Delay::setManual(false); }
    void advance(int ms) { Delay::advance(std::chrono::milliseconds(ms)); }
};
