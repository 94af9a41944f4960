#pragma once

#include <QString>
#include <QUrl>
#include <chrono>
#include <utility>
#include <vector>

// Request headers in the order they are sent.
using HeaderMap = std::vector<std::pair<QString, QString>>;

struct HeaderOptions {
    bool ignoreAccessToken = false;     // leave out "Authorization"
    bool ignoreApplicationJson = false; // leave out "Content-Type"
};

// What every request to the service shares: the base address, the headers and the
// time limit. Holds nothing between calls except the time limit tests install.
class ApiConfig
{
public:
    // The service base URL from the settings: scheme and host, no trailing "/".
    static QString apiBaseUrl();

    // In this order: "Content-Type" = "application/json" unless ignoreApplicationJson;
    // "Authorization" = "Bearer " + the stored "accessToken" unless ignoreAccessToken
    // (just "Bearer " when no token is stored). The token is read only when wanted.
    static HeaderMap header(HeaderOptions options = {});

    // True when `url` is an address of the service: same scheme, host and port as the
    // base URL and beneath its path. Only such requests may carry the access token.
    static bool isServiceAddress(const QUrl &url);

    // The longest wait for one request (Constant::networkRequestTimeout unless a test
    // installed a shorter one).
    static std::chrono::milliseconds requestTimeout();
    static void setRequestTimeout(std::chrono::milliseconds limit);
    static void resetRequestTimeout();
};
