#pragma once

// What the program prepares, in a fixed order, before any screen exists; and the
// registration of the state objects at the root of the screen tree.
#include <QString>
#include <stdexcept>
#include <string>

// A start-up step that failed; what() names the step and the reason.
class StartUpError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

namespace StartUp {

// Shown once when the box could not be opened and was moved aside (HiveDatabase).
inline const QString boxSetAsideText =
    QStringLiteral("এই কম্পিউটারে সংরক্ষিত ডেটা পড়া যায়নি, তাই ফাইলটি আলাদা করে রেখে নতুন করে শুরু করা হয়েছে।");

// In this order, each finished before the next:
//   1. the identity and analytics service, initialised with the identity options of the settings;
//   2. the analytics event "app_started" (its failure is swallowed);
//   3. the key-value box "velmora_db" in the documents folder (a damaged one is moved aside
//      and an empty one opened; only a box locked by another instance stops start-up);
//   4. the map tile cache: <documents>/fmtc and the store "mapStore" (a file in the way is
//      moved aside; a cache that still cannot be had leaves the map without stored tiles,
//      never the program without its start).
// The settings must be in force. Throws StartUpError at the first failing step; the later
// steps do not run.
void initialConfiguration();

// Registers the seven state objects at the root, in their fixed order; creates none.
void registerProviders();

} // namespace StartUp
