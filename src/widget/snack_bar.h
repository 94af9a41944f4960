#pragma once

// The window's message area at the bottom edge. One bar at a time: a new bar hides the
// one on screen first and follows when it has gone (a bar still waiting is dropped, as
// the newer message replaces it). A queued bar instead waits until the bars before it
// have had their time. A bar stays 3500 ms (or its own time) once it is in, then
// leaves; a downward swipe dismisses it early.
#include "service/feedback.h"

#include <QPointer>
#include <QWidget>
#include <deque>
#include <optional>

class QLabel;
class QSequentialAnimationGroup;
class QVariantAnimation;

class SnackBar : public QWidget
{
    Q_OBJECT
public:
    explicit SnackBar(const SnackBarRequest &request, QWidget *parent = nullptr);

    const SnackBarRequest &request() const { return m_request; }
    QString shownText() const;
    QColor backgroundColor() const;
    QColor textColor() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void dragged(qreal dy);
    void released(qreal dy);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    SnackBarRequest m_request;
    QLabel *m_label;
    std::optional<QPointF> m_pressAt;
};

class SnackBarHost : public QWidget
{
    Q_OBJECT
public:
    static constexpr int displayMs = 3500;
    static constexpr int transitionMs = 250;

    explicit SnackBarHost(QWidget *parent = nullptr);

    void show(const SnackBarRequest &request);
    // Hides the bar on screen (animated) and drops any waiting one.
    void hideCurrent();

    // The bar on screen (also while it comes in or goes out), or null.
    SnackBar *current() const { return m_current; }
    bool hasPending() const { return !m_pending.empty(); }

    // Keeps the host at the bottom of its parent; call on the parent's resize.
    void placeIn(const QRect &area);

Q_SIGNALS:
    void barShown(SnackBar *bar);
    void barGone();

private:
    void startNext();
    void leave();
    void layoutBar();
    void finishCurrent();

    QPointer<SnackBar> m_current;
    std::deque<SnackBarRequest> m_pending;
    QRect m_area;
    qreal m_progress = 0;  // 0 hidden .. 1 fully in
    qreal m_drag = 0;      // downward drag in pixels
    bool m_leaving = false;
    QSequentialAnimationGroup *m_life = nullptr;
    QVariantAnimation *m_exit = nullptr;
};
