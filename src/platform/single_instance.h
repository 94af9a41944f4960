#pragma once

// One running Velmora per data folder. A second start asks the running one to bring its
// window forward and then ends quietly; only when no running instance answers does it
// go on to start (and, finding the data box locked, stop with a message).
//
// The two talk over a local socket (a named pipe on Windows) that only the same user
// may open. The exchange is one line each way: "raise" and "ok".
#include <QObject>
#include <QString>

class QLocalServer;

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(QObject *parent = nullptr);

    // The name both starts agree on, derived from the documents folder the data box
    // lives in: two users, or two test runs with homes of their own, never meet.
    static QString serverName(const QString &documentsDir);

    // A later start: asks the running instance to raise its window. True once it has
    // confirmed within `timeoutMs`; false (and why in `error`) when nobody answered.
    static bool askRunningToRaise(const QString &name, int timeoutMs = 3000, QString *error = nullptr);

    // The running instance: listens for later starts (a name left behind by a crashed
    // run is cleared first). False and the reason in `error` when it cannot listen;
    // the program runs on without it.
    bool listen(const QString &name, QString *error = nullptr);

Q_SIGNALS:
    // A later start asked for the window.
    void raiseRequested();

private:
    QLocalServer *m_server = nullptr;
};
