/*
 * Takes the name and version from the application object at each call; version() and package() go
 * through packageInfo(), so even a caller that wants only the package name gets the exception when
 * the version is empty.
 */
#include "constant/app_info.h"

#include "platform/clock.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <stdexcept>

QString AppInfo::footerNote()
{
    return QStringLiteral("© %1 Velmora. ").arg(Clock::today().year()) + dataCredit;
}

PackageInfo AppInfo::packageInfo()
{
    PackageInfo info;
    info.appName = QCoreApplication::applicationName();
    info.version = QCoreApplication::applicationVersion();
    // Only the last suffix is dropped: "app-1.4.exe" gives "app-1.4".
    info.packageName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (info.version.isEmpty())
        throw std::runtime_error("the platform gives no version of the application");
    return info;
}

QString AppInfo::version()
{
    return packageInfo().version;
}

QString AppInfo::package()
{
    return packageInfo().packageName;
}
