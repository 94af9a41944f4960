#pragma once

// Collects what the code under test prints through Qt's message functions
// (qInfo, qWarning, ...) for as long as it lives.
#include <QString>
#include <QStringList>
#include <QtGlobal>

class MessageLog
{
public:
    MessageLog() : m_previous(qInstallMessageHandler(&MessageLog::handler)) { current() = this; }
    ~MessageLog()
    {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }

    QStringList lines;

    bool has(const QString &line) const { return lines.contains(line); }
    bool mentions(const QString &text) const
    {
        for (const QString &l : lines) {
            if (l.contains(text))
                return true;
        }
        return false;
    }

private:
    static MessageLog *&current()
    {
        static MessageLog *log = nullptr;
        return log;
    }
    static void handler(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        if (current())
            current()->lines.append(message);
    }

    QtMessageHandler m_previous;
};
