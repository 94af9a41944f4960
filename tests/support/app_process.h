#pragma once

// The environment the process tests start the program in: every folder it writes lies below
// `home`, it draws offscreen, reads the settings file `home`/settings.json, finds no session
// bus (so tokens go to the file fallback) and starts without a development token.
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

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

// A run of the program that stays open until stopped (or destroyed); what it prints is read
// as it comes.

class RunningApp
{
public:
    RunningApp(const QProcessEnvironment &env, const QString &binary, const QStringList &arguments = {})
    {
        m_process.setProcessEnvironment(env);
        m_process.start(binary, arguments);
        m_started = m_process.waitForStarted(10000);
    }
    ~RunningApp() { stop(); }

    bool started() const { return m_started; }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    const QString &out() const { return m_out; }

    // Waits until the program has printed `line` at or after `from` (an offset in its output).
    bool waitForLine(const QString &line, int ms, qsizetype from = 0)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < ms) {
            m_out += QString::fromUtf8(m_process.readAllStandardOutput());
            if (m_out.indexOf(line, from) >= 0)
                return true;
            if (!running())
                return false;
            m_process.waitForReadyRead(100);
        }
        return false;
    }

    // Reads what it prints for up to `ms` milliseconds (a pause while polling something else).
    void readFor(int ms)
    {
        m_process.waitForReadyRead(ms);
        m_out += QString::fromUtf8(m_process.readAllStandardOutput());
    }

    void stop()
    {
        if (!running())
            return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
    QString m_out;
    bool m_started = false;
};
