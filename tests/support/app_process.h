#pragma once

// The environment the process tests start the program in: every folder it writes lies below
// `home`, it draws offscreen, reads the settings file `home`/settings.json, finds no session
// bus (so tokens go to the file fallback) and starts without a development token. A test
// that reaches a screen through VELMORA_OPEN starts the program with developmentSwitch, as
// scripts/run does: a start without it never follows VELMORA_OPEN.
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

inline const QString developmentSwitch = QStringLiteral("--development");

inline QProcessEnvironment appEnvironment(const QTemporaryDir &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VELMORA_SETTINGS"), home.filePath(QStringLiteral("settings.json")));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("VELMORA_ACCESS_TOKEN"));
    env.remove(QStringLiteral("VELMORA_OPEN"));
    return env;
}
