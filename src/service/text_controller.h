#pragma once

#include <QObject>
#include <QString>

// The text of an input, owned by the screen (or its state object) and shared with the
// field that shows it. The field listens to changes made by program as well.
class TextController : public QObject
{
    Q_OBJECT
public:
    explicit TextController(QObject *parent = nullptr) : QObject(parent) {}
    explicit TextController(const QString &text, QObject *parent = nullptr) : QObject(parent), m_text(text) {}

    QString text() const { return m_text; }
    void setText(const QString &text)
    {
        if (text == m_text)
            return;
        m_text = text;
        Q_EMIT textChanged(m_text);
    }
    void clear() { setText(QString()); }

Q_SIGNALS:
    void textChanged(const QString &text);

private:
    QString m_text;
};
