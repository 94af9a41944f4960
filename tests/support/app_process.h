#pragma once

// The environment the process tests start the program in: every folder it writes lies below
// `home`, it draws offscreen, reads the settings file `home`/settings.json, finds no session
// bus (so tokens go to the file fallback) and starts without a development token. A test
// that reaches a screen through VELMORA_OPEN, or signs in through VELMORA_ACCESS_TOKEN, starts
// the program with developmentSwitch, as scripts/run does: a start without it takes neither.
#include <QElapsedTimer>
#include <QProcess>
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

// A run of the program that stays open until stopped (or destroyed); what it prints, on
// either channel, is read as it comes. A program that ends by itself leaves a line saying how,
// so that a failed wait shows a crash.

class RunningApp
{
public:
    RunningApp(const QProcessEnvironment &env, const QString &binary, const QStringList &arguments = {})
    {
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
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
            if (!running()) {
                noteEnd(); // what it printed last may hold the line
                return m_out.indexOf(line, from) >= 0;
            }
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

    // Reads what it prints until `done` holds (something outside the program: what the local
    // service has been asked, say), at most `ms` milliseconds; whether it held.
    template <class Condition>
    bool readUntil(Condition done, int ms)
    {
        QElapsedTimer waited;
        waited.start();
        while (!done()) {
            if (waited.elapsed() >= ms)
                return false;
            if (!running()) {
                noteEnd();
                return done();
            }
            readFor(50);
        }
        return true;
    }

    void stop()
    {
        if (!running())
            return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    void noteEnd()
    {
        m_out += QString::fromUtf8(m_process.readAll());
        if (m_endNoted)
            return;
        m_endNoted = true;
        m_out += QStringLiteral("\n[the program ended by itself: %1, exit code %2]\n")
                     .arg(m_process.exitStatus() == QProcess::CrashExit ? QStringLiteral("crashed")
                                                                         : QStringLiteral("normal exit"))
                     .arg(m_process.exitCode());
    }

    QProcess m_process;
    QString m_out;
    bool m_started = false;
    bool m_endNoted = false;
};
