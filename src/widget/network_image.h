#pragma once

// A picture from the network, kept in a disk cache (in the app-data folder), drawn to
// cover the widget with rounded corners. While it loads the box stays a plain surface;
// when it cannot be loaded an error icon takes its place. Requests carry no credentials.
#include <QImage>
#include <QPointer>
#include <QWidget>

class QNetworkAccessManager;
class QNetworkReply;

class NetworkImage : public QWidget
{
    Q_OBJECT
public:
    enum class State { loading, loaded, failed };

    // The largest picture accepted (a larger reply counts as a failure).
    static constexpr qint64 maxBytes = 10 * 1024 * 1024;

    NetworkImage(const QString &address, int height, qreal radius, QWidget *parent = nullptr);
    ~NetworkImage() override;

    QString address() const { return m_address; }
    State state() const { return m_state; }
    const QImage &image() const { return m_image; }

    // The manager with the disk cache shared by every network picture.
    static QNetworkAccessManager &manager();

Q_SIGNALS:
    void finished(bool loaded);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void load();
    void done(QNetworkReply *reply);

    QString m_address;
    qreal m_radius;
    State m_state = State::loading;
    QImage m_image;
    QPointer<QNetworkReply> m_reply;
};
