// The overview (sentiment) map's tree, sealed.
#include "overview_sample.h"
#include "test_service.h"

#include <map>
#include <mutex>

namespace {

// Guards the table below. Route handlers may run on several server threads at once, so reads,
// writes and the erase at registration each take this lock.
std::mutex variantsMutex;

std::map<const TestService *, std::string> &variants()
{
    static std::map<const TestService *, std::string> table;
    return table;
}

// Returns a copy, so the caller can go on using the variant after the lock is released. It looks
// up with find() because operator[] would add an empty entry for a service that has none.
std::string variantOf(const TestService &service)
{
    std::lock_guard lock(variantsMutex);
    auto it = variants().find(&service);
    return it == variants().end() ? std::string("sample") : it->second;
}

const RouteRegistrar overviewRoutes("overview", [](TestService &service, httplib::Server &server) {
    {
        // The table is keyed by address alone, so a service created where an earlier one lived
        // would otherwise inherit its variant.
        std::lock_guard lock(variantsMutex);
        variants().erase(&service);
    }
    server.Get("/api/map/voterMap", [&service](const httplib::Request &, httplib::Response &res) {
        const unsigned seed = service.options().seed;
        const auto tree = variantOf(service) == "rejected" ? overview_sample::rejectedTree(seed)
                                                           : overview_sample::tree(seed);
        TestService::replySealed(res, tree.dump());
    });
    // /__control/voterMap?tree=rejected|sample
    server.Get("/__control/voterMap", [&service](const httplib::Request &req, httplib::Response &res) {
        const std::string tree = req.get_param_value("tree");
        // A missing parameter reads as an empty string, so it also gets 400 and the stored variant
        // stays as it was.
        if (tree != "rejected" && tree != "sample") {
            res.status = 400;
            return;
        }
        overview_sample::setVariant(service, tree);
        res.set_content("ok", "text/plain");
    });
});

} // namespace

namespace overview_sample {

void setVariant(TestService &service, const std::string &variant)
{
    std::lock_guard lock(variantsMutex);
    variants()[&service] = variant;
}

} // namespace overview_sample
