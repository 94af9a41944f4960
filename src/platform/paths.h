#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The standard folders. Tests point them all below one temporary root.
//
// Each of the program's own folders is one "Velmora" folder: ~/.config/Velmora (the
// settings), ~/.local/share/Velmora (app data) and ~/Documents/Velmora (the data box,
// the centre databases, the tile store) on Linux; %LOCALAPPDATA%/Velmora,
// %APPDATA%/Velmora and Documents/Velmora on Windows.
namespace Paths {

inline const QString folderName = QStringLiteral("Velmora");

QString documents();
QString downloads(); // empty when the platform has none
QString temporary();
QString appData();

// A folder the program must write to and cannot (it cannot be made, or a file cannot
// be created in it).
struct FolderProblem {
    QString path;
    QString detail;
};
// The documents and app-data folders are made if missing and tried with a file.
std::optional<FolderProblem> firstUnwritableFolder();

// Earlier versions kept the settings and app data one folder deeper (Velmora/Velmora)
// and their documents loose in the Documents folder. Moves what it finds there into
// today's folders, never over a file already there. Returns what could not be moved.
QStringList moveEarlierFolders();

// Tests and development runs: every folder becomes a subfolder of `root` ("" restores
// the system's).
void setRoot(const QString &root);
// Tests: pretend the platform has no Downloads folder.
void setDownloadsMissing(bool missing);

} // namespace Paths
