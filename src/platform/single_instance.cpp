/*
 * Lets a later start hand over to the process already running, through a local socket named after
 * the documents folder. The later start calls askRunningToRaise, which blocks for the reply; the
 * running process calls listen, whose handlers answer from its event loop and emit raiseRequested.
 * Both sides must use the same serverName.
 */
#include "platform/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace {

const QByteArray kRaise = QByteArrayLiteral("raise\n");
const QByteArray kOk = QByteArrayLiteral("ok\n");

} // namespace

SingleInstance::SingleInstance(QObject *parent) : QObject(parent) {}

QString SingleInstance::serverName(const QString &documentsDir)
{
    // Relative paths, doubled slashes and a trailing slash are evened out before hashing, so such
    // spellings of one folder give one name; symbolic links are not resolved.
    const QString folder = QDir::cleanPath(QFileInfo(documentsDir).absoluteFilePath());
    const QByteArray hash = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(20);
    return QStringLiteral("velmora-") + QString::fromLatin1(hash);
}

bool SingleInstance::askRunningToRaise(const QString &name, int timeoutMs, QString *error)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    auto failed = [&](const QString &step) {
        if (error)
            *error = step + QStringLiteral(": ") + socket.errorString();
        return false;
    };
    if (!socket.waitForConnected(timeoutMs))
        return failed(QStringLiteral("no running instance answered"));
    socket.write(kRaise);
    if (!socket.waitForBytesWritten(timeoutMs))
        return failed(QStringLiteral("the request could not be sent"));
    QByteArray reply;
    // The reply may come in pieces, so reading goes on to the newline. Each wait gets the full
    // timeoutMs again, so the whole call can take longer than that.
    while (!reply.contains('\n')) {
        if (!socket.waitForReadyRead(timeoutMs))
            return failed(QStringLiteral("the running instance did not confirm"));
        reply += socket.readAll();
        if (reply.size() > 64)
            break;
    }
    if (reply != kOk) {
        if (error)
            *error = QStringLiteral("unexpected reply from the running instance");
        return false;
    }
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::listen(const QString &name, QString *error)
{
    delete m_server;
    m_server = new QLocalServer(this);
    // Takes effect only when set before listen().
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        // Only the holder of the data box gets here, so a name in use is one a crashed
        // run left behind.
        QLocalServer::removeServer(name);
        if (!m_server->listen(name)) {
            if (error)
                *error = m_server->errorString();
            return false;
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            // The server owns its sockets, so without this each would stay until the server is
            // deleted.
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // Anything but the one request is dropped; nothing else is read from it.
                const QByteArray line = socket->readLine(16);
                if (line == kRaise) {
                    socket->write(kOk);
                    // Sends the reply before the slots of raiseRequested run, so the later start
                    // need not wait for them.
                    socket->flush();
                    Q_EMIT raiseRequested();
                }
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}
