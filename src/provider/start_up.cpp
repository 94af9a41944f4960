/*
 * Runs the preparations that must finish before any screen exists, and registers the state classes
 * with the root. Each preparation that may stop the start runs inside a wrapper that puts its name
 * before the error text, so the caller handles one exception type.
 */
#include "provider/start_up.h"

#include "config/settings.h"
#include "platform/identity_service.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "provider/provider_election.h"
#include "provider/provider_more_option.h"
#include "provider/provider_overview_map.h"
#include "provider/provider_result.h"
#include "provider/provider_splash.h"
#include "provider/provider_whole_country_map.h"
#include "service/analytics.h"
#include "service/hive_database.h"
#include "service/map_cache.h"

namespace StartUp {
namespace {

// Exceptions not derived from std::exception pass through unchanged.
template<typename Fn>
void step(const char *what, Fn &&fn)
{
    try {
        fn();
    } catch (const std::exception &e) {
        throw StartUpError(std::string(what) + ": " + e.what());
    }
}

} // namespace

void initialConfiguration()
{
    step("initialising the identity service", [] { Analytics::analytics().initialize(Settings::instance().identity); });
    Analytics::logEvent(QStringLiteral("app_started"));
    step("opening the data box", [] {
        try {
            HiveDatabase::initialize();
        } catch (const std::exception &e) {
            const std::string reason = e.what();
            // The lock is recognised by this phrase in the message, so rewording it where it is
            // thrown would lose the hint.
            if (reason.find("locked by another process") != std::string::npos)
                throw std::runtime_error(reason + " (is Velmora already running?)");
            // Rethrows the original exception, and the enclosing step then adds its name.
            throw;
        }
    });
    step("opening the map tile cache", [] { MapCache::initMapCache(); });
}

void registerProviders()
{
    AppRoot::registerProvider<ProviderSplash>();
    AppRoot::registerProvider<ProviderAuth>();
    AppRoot::registerProvider<ProviderOverviewMap>();
    AppRoot::registerProvider<ProviderElection>();
    AppRoot::registerProvider<ProviderMoreOption>();
    AppRoot::registerProvider<ProviderResult>();
    AppRoot::registerProvider<ProviderWholeCountryMap>();
}

} // namespace StartUp
