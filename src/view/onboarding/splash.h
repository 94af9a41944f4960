#pragma once

// The first screen of every start: the animated logo on the main colour, a progress bar,
// and the name, version and footer note at the foot. After its first frame it runs the
// start-up work of ProviderSplash once; it has no controls and leaves only through the
// screen that start-up leads to.
#include <QWidget>

class QLabel;
class QMovie;
class LinearProgress;

class Splash : public QWidget
{
    Q_OBJECT
public:
    static constexpr int logoWidth = 150;

    explicit Splash(QWidget *parent = nullptr);

    // The foot text: appNameVersion followed by two line breaks.
    QString footText() const;
    bool hasStarted() const { return m_started; }
    QMovie *logo() const { return m_logo; }

protected:
    void showEvent(QShowEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    void start();
    void rebuildFoot();

    bool m_started = false;
    bool m_startPosted = false;
    QMovie *m_logo = nullptr;
    QLabel *m_foot = nullptr;
    LinearProgress *m_progress = nullptr;
};
