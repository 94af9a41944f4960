#pragma once

// Shows the screen stack: the topmost page fills the view; dialogs and bottom sheets
// sit above it on a dimming barrier; the snack bar area lies between the two. Pages
// change with a short zoom-and-fade; dialogs scale and fade in; sheets slide up.
#include "service/navigation.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QStackedLayout;
class QVariantAnimation;
class SnackBarHost;

// One dialog or sheet with its barrier, covering the whole view.
class ModalLayer : public QWidget
{
    Q_OBJECT
public:
    ModalLayer(QWidget *content, RouteKind kind, QWidget *parent);

    QWidget *content() const { return m_content; }
    RouteKind kind() const { return m_kind; }
    bool isLeaving() const { return m_leaving; }

    void enter(bool animate);
    // Animates out and deletes itself. The content is already off the stack.
    void leave(bool animate);
    void relayout();

Q_SIGNALS:
    void barrierTapped();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    QRect contentRect() const;
    void setProgress(qreal p);
    void finishEnter();

    QPointer<QWidget> m_content;
    RouteKind m_kind;
    qreal m_progress = 1;
    bool m_entering = false;
    bool m_leaving = false;
    bool m_pressOnBarrier = false;
    QPixmap m_snapshot;
    QRect m_snapshotRect;
    QVariantAnimation *m_anim = nullptr;
};

class NavigatorView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int pageTransitionMs = 300;

    explicit NavigatorView(ScreenStack *stack, QWidget *parent = nullptr);
    ~NavigatorView() override;

    ScreenStack *stack() const { return m_stack; }
    SnackBarHost *snackBars() const { return m_snackBars; }
    QWidget *currentPage() const;
    // The layer that shows a dialog or sheet entry, or null.
    ModalLayer *layerOf(QObject *entry) const;
    // The topmost modal layer that is not leaving, or null.
    ModalLayer *topLayer() const;
    bool isTransitioning() const;

protected:
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    void onPushed(QObject *entry, RouteKind kind);
    void onRemoved(QObject *entry, RouteKind kind);
    void showPage(QWidget *page, bool forward, const QPixmap &from);
    void restack();
    void keepFocusInside(QWidget *now);
    bool animationsOn() const;

    QPointer<ScreenStack> m_stack;
    QWidget *m_pagesHost;
    QStackedLayout *m_pages;
    class PageTransition *m_transition;
    SnackBarHost *m_snackBars;
    QList<QPointer<ModalLayer>> m_layers;
};
