#include "platform/url_launcher.h"

#include <QDesktopServices>

namespace {
UrlLauncher *g_installed = nullptr;
}

UrlLauncher &UrlLauncher::instance()
{
    if (g_installed)
        return *g_installed;
    static DesktopUrlLauncher desktop;
    return desktop;
}

void UrlLauncher::setInstance(UrlLauncher *launcher)
{
    g_installed = launcher;
}

bool DesktopUrlLauncher::canLaunch(const QUrl &url)
{
    // The desktop offers no way to ask for a handler without starting it; a well-formed
    // address with a scheme is handed over, and openUrl's answer tells the rest.
    return url.isValid() && !url.scheme().isEmpty();
}

bool DesktopUrlLauncher::launch(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}
