#pragma once

// Handing a file to the user to pass on. Phones have a system share sheet; the desktop
// has none, so the UI installs its own (a save dialog plus "copy to clipboard"), and
// tests install the recorder below to see what would have been shared.
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

struct ShareRequest {
    QString filePath; // the one file shared
    QString text;     // the words that go with it
};

class ShareSheet
{
public:
    // Runs once when the sheet has returned: nothing on success, else why not.
    using Done = std::function<void(std::optional<QString> error)>;

    virtual ~ShareSheet() = default;
    // Shows the sheet for `request` above the screen that `context` belongs to. The file
    // must stay in place until `done` has run.
    virtual void share(QObject *context, const ShareRequest &request, Done done) = 0;
};

namespace Share {
// The sheet in force (none: sharing fails with a message). Not owned.
void setSheet(ShareSheet *sheet);
ShareSheet *sheet();
// Shares through the sheet in force; without one `done` hears an error at once.
void share(QObject *context, const ShareRequest &request, ShareSheet::Done done);
} // namespace Share

// Keeps every request in order. By default the sheet returns at once; with `holdOpen`
// it stays open until finish() is called, as a user would leave it open.
class RecordingShareSheet : public ShareSheet
{
public:
    RecordingShareSheet() { Share::setSheet(this); }
    ~RecordingShareSheet() override
    {
        if (Share::sheet() == this)
            Share::setSheet(nullptr);
    }

    void share(QObject *, const ShareRequest &request, Done done) override
    {
        requests.push_back(request);
        fileExisted.push_back(fileExists(request.filePath));
        if (holdOpen)
            open.push_back(std::move(done));
        else if (done)
            done(failWith);
    }
    // Returns the oldest sheet still open.
    void finish(std::optional<QString> error = std::nullopt)
    {
        if (open.empty())
            return;
        Done done = std::move(open.front());
        open.erase(open.begin());
        if (done)
            done(std::move(error));
    }

    bool holdOpen = false;
    std::optional<QString> failWith; // what a sheet that returns at once reports
    std::vector<ShareRequest> requests;
    std::vector<bool> fileExisted; // whether each request's file was there when shared
    std::vector<Done> open;

private:
    static bool fileExists(const QString &path);
};
