#pragma once

#include <QUrl>
#include <stdexcept>
#include <vector>

// The one door to the system's handlers for addresses (browser, SMS, chat). The app uses
// QDesktopServices; tests install a RecordingUrlLauncher and read what was opened.
class UrlLauncher
{
public:
    virtual ~UrlLauncher() = default;

    // Whether some handler can take the address. May throw on a platform failure.
    virtual bool canLaunch(const QUrl &url) = 0;
    // Hands the address to its handler outside the app; false when it was not opened.
    // May throw on a platform failure.
    virtual bool launch(const QUrl &url) = 0;

    // The launcher in force: the desktop one unless another was installed.
    static UrlLauncher &instance();
    // Installs a launcher (not owned); none returns to the desktop launcher.
    static void setInstance(UrlLauncher *launcher);
};

// Opens through QDesktopServices::openUrl.
class DesktopUrlLauncher : public UrlLauncher
{
public:
    bool canLaunch(const QUrl &url) override;
    bool launch(const QUrl &url) override;
};

// Tests: keeps every question and every launch; answers as told.
class RecordingUrlLauncher : public UrlLauncher
{
public:
    RecordingUrlLauncher() { UrlLauncher::setInstance(this); }
    ~RecordingUrlLauncher() override
    {
        if (&UrlLauncher::instance() == this)
            UrlLauncher::setInstance(nullptr);
    }

    bool canLaunch(const QUrl &url) override
    {
        asked.push_back(url);
        if (throwOnAsk)
            throw std::runtime_error("platform channel failed");
        return canLaunchAnswer;
    }
    bool launch(const QUrl &url) override
    {
        if (throwOnLaunch)
            throw std::runtime_error("platform channel failed");
        if (launchAnswer)
            launched.push_back(url);
        return launchAnswer;
    }

    bool canLaunchAnswer = true;
    bool launchAnswer = true;
    bool throwOnAsk = false;
    bool throwOnLaunch = false;
    std::vector<QUrl> asked;
    std::vector<QUrl> launched;
};
