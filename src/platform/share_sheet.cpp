/*
 * Passes share requests on to the one installed sheet, held as a plain global pointer, so a sheet
 * must be uninstalled before it is destroyed.
 */
#include "platform/share_sheet.h"

#include <QFileInfo>

namespace {
ShareSheet *g_sheet = nullptr;
} // namespace

void Share::setSheet(ShareSheet *sheet)
{
    g_sheet = sheet;
}

ShareSheet *Share::sheet()
{
    return g_sheet;
}

void Share::share(QObject *context, const ShareRequest &request, ShareSheet::Done done)
{
    if (!g_sheet) {
        if (done)
            done(QStringLiteral("no share sheet on this system"));
        return;
    }
    g_sheet->share(context, request, std::move(done));
}

bool RecordingShareSheet::fileExists(const QString &path)
{
    return QFileInfo(path).isFile();
}
