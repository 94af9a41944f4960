#pragma once

#include <functional>

// Whether the device has a network connection at all. Until start-up installs the
// platform's monitor, and in tests, the answer comes from a settable source; with
// none installed the device counts as online.
class Connectivity
{
public:
    static bool isOnline();

    // Start-up installs the platform monitor here; tests fix the answer.
    static void setSource(std::function<bool()> source);
    static void setOnline(bool online);
    static void reset();
};
