// velmora_test_service: the local service as a process (scripts/run).
#include "sample_users.h"
#include "test_service.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

namespace {
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

const char *const kUsage =
    "usage: velmora_test_service [--port N] [--write-settings FILE] [--update-available] [--force-update] [--bad-gateway]\n"
    "  --port N               listen on 127.0.0.1:N (default: any free port)\n"
    "  --write-settings FILE  write the app's settings, pointing at this service, to FILE\n"
    "  --update-available     the version file names 9.9.0, an optional update\n"
    "  --force-update         the same, a required update\n"
    "  --bad-gateway          answer every request 502, as a gateway in front of a stopped service\n";
} // namespace

int main(int argc, char **argv)
{
    TestService::Options options;
    int port = 0;
    std::string settingsFile;
    // Every request answered 502, as a gateway does in front of a service that is down; the
    // same service started again on the same port without it is the service back.
    bool badGateway = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--port" && i + 1 < argc)
            port = std::atoi(argv[++i]);
        else if (a == "--write-settings" && i + 1 < argc)
            settingsFile = argv[++i];
        else if (a == "--update-available")
            options.updateAvailable = true;
        else if (a == "--force-update")
            options.updateAvailable = options.forceUpdate = true;
        else if (a == "--bad-gateway")
            badGateway = true;
        else if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    TestService service(options);
    if (badGateway)
        service.setFailure("/", TestService::Failure::BadGateway);
    try {
        service.start("127.0.0.1", port);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "velmora_test_service: %s\n", e.what());
        return 1;
    }
    if (!settingsFile.empty()) {
        std::ofstream out(settingsFile);
        out << service.settingsJson();
    }
    std::printf("velmora_test_service listening on %s\n", service.baseUrl().c_str());
    // The sample accounts' tokens (scripts/run --user NAME stores one of them in the app).
    for (const auto &user : sample::sampleUsers())
        std::printf("sample user %-11s token %s\n", user.name.c_str(), user.token.c_str());
    std::fflush(stdout);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!g_stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    service.stop();
    return 0;
}
