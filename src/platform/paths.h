#pragma once

#include <QString>

// The standard folders. Tests point them all below one temporary root.
namespace Paths {

QString documents();
QString downloads(); // empty when the platform has none
QString temporary();
QString appData();

// Tests: every folder becomes a subfolder of `root` ("" restores the system's).
void setRoot(const QString &root);
// Tests: pretend the platform has no Downloads folder.
void setDownloadsMissing(bool missing);

} // namespace Paths
