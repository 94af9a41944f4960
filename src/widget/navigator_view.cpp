/*
 * Shows a screen stack: pages sit in a stacked layout, and each dialog or sheet gets a ModalLayer
 * over them. The stack's signals drive it: onPushed() and onRemoved() change the widgets, and a
 * tap beside a sheet only asks the stack to remove the entry. Animations move pictures of the
 * widgets, while a shown widget already has its final place. restack() then settles stacking order
 * and which layers are covered; topLayer() depends on that when focus is handed out.
 */
#include "widget/navigator_view.h"

#include "theme/border_radius.h"
#include "widget/material.h"
#include "widget/modal_bottom_sheet.h"
#include "widget/snack_bar.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QVariantAnimation>

namespace {
constexpr int dialogEnterMs = 220;
constexpr int dialogLeaveMs = 150;
constexpr int sheetEnterMs = 250;
constexpr int sheetLeaveMs = 200;
constexpr double barrierOpacity = 0.5;
constexpr int sheetMaxWidth = 640;

// A widget counts as inside itself, and null is inside nothing. Unlike QWidget::isAncestorOf(),
// the walk does not stop at a window's edge, so a popup parented in here counts too.
bool isInside(const QWidget *w, const QWidget *ancestor)
{
    for (; w; w = w->parentWidget())
        if (w == ancestor)
            return true;
    return false;
}
} // namespace

// ---------------------------------------------------------------- page transition

class PageTransition : public QWidget
{
public:
    explicit PageTransition(QWidget *parent) : QWidget(parent)
    {
        // Clicks go through the moving pictures to the real page, which is already in place.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
        m_anim = new QVariantAnimation(this);
        m_anim->setStartValue(0.0);
        m_anim->setEndValue(1.0);
        m_anim->setDuration(NavigatorView::pageTransitionMs);
        m_anim->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_t = v.toReal();
            update();
        });
        connect(m_anim, &QAbstractAnimation::finished, this, [this] {
            hide();
            // Releases two view-sized pictures that would otherwise be held until the next
            // transition.
            m_from = m_to = QPixmap();
        });
    }

    void run(const QPixmap &from, const QPixmap &to, bool forward)
    {
        m_from = from;
        m_to = to;
        m_forward = forward;
        // Reset before show(), so that a first paint cannot use the end value of the previous run.
        m_t = 0;
        setGeometry(parentWidget()->rect());
        show();
        raise();
        // start() does nothing on a running animation, so a second page change in mid-flight has
        // to stop it first to begin again at 0.
        m_anim->stop();
        m_anim->start();
    }

    bool running() const { return m_anim->state() == QAbstractAnimation::Running; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The opaque fill hides the live page below, which would otherwise show through the
        // half-faded pictures.
        p.fillRect(rect(), Material::scheme().surface);
        const qreal t = m_t;
        auto draw = [&](const QPixmap &pm, qreal scale, qreal opacity) {
            if (pm.isNull() || opacity <= 0)
                return;
            p.save();
            p.setOpacity(std::clamp(opacity, 0.0, 1.0));
            const QPointF c = QRectF(rect()).center();
            // Moving the origin to the centre and back makes the picture grow and shrink about its
            // middle instead of the top left corner.
            p.translate(c);
            p.scale(scale, scale);
            p.translate(-c);
            p.drawPixmap(rect(), pm);
            p.restore();
        };
        if (m_forward) {
            // The old page grows a little and fades; the new one zooms in from 85 %.
            draw(m_from, 1.0 + 0.05 * t, 1.0 - t);
            // Drawn second, so it lies over the old page. It is fully opaque from t = 0.625 on; at
            // t = 0.5 it has scale 0.925 and opacity 0.8.
            draw(m_to, 0.85 + 0.15 * t, std::min(1.0, t * 1.6));
        } else {
            // Back: the revealed page settles from 105 %, the leaving one shrinks away.
            draw(m_to, 1.05 - 0.05 * t, std::min(1.0, 0.2 + t));
            draw(m_from, 1.0 - 0.1 * t, 1.0 - t);
        }
    }

private:
    QVariantAnimation *m_anim;
    QPixmap m_from, m_to;
    bool m_forward = true;
    qreal m_t = 0;
};

// ---------------------------------------------------------------- modal layer

ModalLayer::ModalLayer(QWidget *content, RouteKind kind, QWidget *parent)
    : QWidget(parent), m_content(content), m_kind(kind)
{
    setObjectName(kind == RouteKind::dialog ? QStringLiteral("dialogLayer") : QStringLiteral("sheetLayer"));
    setFocusPolicy(Qt::NoFocus);
    // The layer now owns the content and takes it along when destroyed. setParent() also hides the
    // widget, which is why enter() shows it again.
    content->setParent(this);
    m_anim = new QVariantAnimation(this);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setProgress(v.toReal()); });
}

QRect ModalLayer::contentRect() const
{
    if (!m_content)
        return {};
    if (m_kind == RouteKind::dialog) {
        // Centred, with at least 24 free on each side: in a window 400 wide, a dialog that wants
        // 500 gets 352 and starts at x = 24.
        const int w = std::min(m_content->sizeHint().width(), width() - 2 * 24);
        // Width is settled first because the height of wrapped text depends on it.
        int h = m_content->hasHeightForWidth() ? m_content->heightForWidth(w) : m_content->sizeHint().height();
        h = std::min(h, height() - 2 * 24);
        return QRect((width() - w) / 2, (height() - h) / 2, w, h);
    }
    // In a window of 1000 x 800, a sheet that wants a height of 900 gets 640 x 680 at x = 180, y =
    // 120, flush with the bottom.
    const int w = std::min(width(), sheetMaxWidth);
    const int maxH = int(height() * 0.85);
    int h = m_content->hasHeightForWidth() ? m_content->heightForWidth(w) : m_content->sizeHint().height();
    h = std::clamp(h, 0, maxH);
    return QRect((width() - w) / 2, height() - h, w, h);
}

void ModalLayer::relayout()
{
    // A leaving layer has hidden its content and shows a picture at a fixed place, so there is
    // nothing to lay out.
    if (m_content && !m_leaving)
        m_content->setGeometry(contentRect());
}

void ModalLayer::resizeEvent(QResizeEvent *)
{
    relayout();
}

void ModalLayer::enter(bool animate)
{
    // The layer needs its size first, since contentRect() computes from its width and height.
    setGeometry(parentWidget()->rect());
    relayout();
    show();
    raise();
    m_content->show();
    if (!animate) {
        m_progress = 1;
        finishEnter();
        return;
    }
    // The live content stays where it ends (clickable, focusable) but invisible while
    // a picture of it moves in.
    m_snapshotRect = m_content->geometry();
    // Grabbed before the opacity effect is set; afterwards the picture would be fully transparent.
    m_snapshot = m_content->grab();
    auto *hide = new QGraphicsOpacityEffect(m_content);
    hide->setOpacity(0);
    m_content->setGraphicsEffect(hide);
    m_entering = true;
    m_progress = 0;
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    m_anim->setDuration(m_kind == RouteKind::dialog ? dialogEnterMs : sheetEnterMs);
    // OutBack runs past 1 before it settles, so a dialog swells slightly beyond its size;
    // paintEvent() clamps opacity but not scale for this reason.
    m_anim->setEasingCurve(m_kind == RouteKind::dialog ? QEasingCurve::OutBack : QEasingCurve::OutCubic);
    connect(m_anim, &QAbstractAnimation::finished, this, &ModalLayer::finishEnter, Qt::UniqueConnection);
    m_anim->start();
    m_content->setFocus();
}

void ModalLayer::finishEnter()
{
    if (m_leaving)
        return;
    m_entering = false;
    m_snapshot = QPixmap();
    if (m_content) {
        // Removing the effect deletes it and makes the live content visible in place of the
        // picture.
        m_content->setGraphicsEffect(nullptr);
        // Focus that has already moved to a field inside during the animation is left there.
        if (!m_content->isAncestorOf(QApplication::focusWidget()))
            m_content->setFocus();
    }
    update();
}

void ModalLayer::leave(bool animate)
{
    if (m_leaving)
        return;
    // Set before anything else, so that relayout() and finishEnter() stand back and topLayer()
    // passes over this layer. There is no way back to entering.
    m_leaving = true;
    disconnect(m_anim, &QAbstractAnimation::finished, this, &ModalLayer::finishEnter);
    if (m_content && animate && isVisible()) {
        // A layer closed while still entering has the zero-opacity effect on; it must go before
        // the grab, and the grab must come before hide().
        m_content->setGraphicsEffect(nullptr);
        m_snapshotRect = m_content->geometry();
        m_snapshot = m_content->grab();
    }
    if (m_content)
        m_content->hide();
    // A layer that is not visible, for example under a page, has nothing to animate and goes at
    // once.
    if (!animate || !isVisible()) {
        deleteLater();
        return;
    }
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_anim->stop();
    // Starts from where the entrance had got to, so closing at 0.4 fades from 0.4 without a jump.
    m_anim->setStartValue(m_progress);
    m_anim->setEndValue(0.0);
    m_anim->setDuration(m_kind == RouteKind::dialog ? dialogLeaveMs : sheetLeaveMs);
    m_anim->setEasingCurve(QEasingCurve::InCubic);
    connect(m_anim, &QAbstractAnimation::finished, this, &QObject::deleteLater);
    m_anim->start();
}

void ModalLayer::setProgress(qreal p)
{
    m_progress = p;
    update();
}

void ModalLayer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal barrier = std::clamp(m_progress, 0.0, 1.0);
    // Clamped so that the overshoot cannot darken the barrier further; at full progress alpha is
    // int(127.5) = 127.
    p.fillRect(rect(), QColor(0, 0, 0, int(255 * barrierOpacity * barrier)));
    // Outside an animation only the barrier is painted here, as the live content draws itself.
    if (m_snapshot.isNull() || !(m_entering || m_leaving))
        return;
    const QRectF r = m_snapshotRect;
    p.save();
    if (m_kind == RouteKind::dialog) {
        const qreal scale = 0.85 + 0.15 * m_progress;
        p.setOpacity(std::clamp(m_progress, 0.0, 1.0));
        p.translate(r.center());
        p.scale(scale, scale);
        p.translate(-r.center());
    } else {
        // A sheet 400 high at progress 0.25 is drawn 300 below its final place and rises from
        // there.
        p.translate(0, r.height() * (1 - std::clamp(m_progress, 0.0, 1.0)));
    }
    p.drawPixmap(r.topLeft(), m_snapshot);
    p.restore();
}

void ModalLayer::mousePressEvent(QMouseEvent *e)
{
    // The position is checked because a press the content ignores also arrives here.
    m_pressOnBarrier = m_content && !m_content->geometry().contains(e->position().toPoint());
}

void ModalLayer::mouseReleaseEvent(QMouseEvent *e)
{
    // Press and release must both fall outside the content, so a drag that starts in a sheet and
    // ends beside it does not close it.
    if (m_pressOnBarrier && m_content && !m_content->geometry().contains(e->position().toPoint()))
        Q_EMIT barrierTapped();
    m_pressOnBarrier = false;
}

void ModalLayer::keyPressEvent(QKeyEvent *e)
{
    // Escape takes the same path as a tap outside, so the dismissible check in onPushed() covers
    // both. A dialog swallows the key.
    if (e->key() == Qt::Key_Escape && m_kind == RouteKind::sheet) {
        Q_EMIT barrierTapped();
        return;
    }
    // Keys never travel on to the page below.
    e->accept();
}

// ---------------------------------------------------------------- navigator view

NavigatorView::NavigatorView(ScreenStack *stack, QWidget *parent) : QWidget(parent), m_stack(stack)
{
    setObjectName(QStringLiteral("navigator"));
    m_pagesHost = new QWidget(this);
    m_pages = new QStackedLayout(m_pagesHost);
    m_pages->setContentsMargins(0, 0, 0, 0);
    m_transition = new PageTransition(this);
    m_snackBars = new SnackBarHost(this);
    connect(m_stack, &ScreenStack::entryPushed, this, &NavigatorView::onPushed);
    connect(m_stack, &ScreenStack::entryRemoved, this, &NavigatorView::onRemoved);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { keepFocusInside(now); });
    // Entries pushed before this view existed are replayed in stack order. The view is not visible
    // yet, so they appear without animation.
    for (QObject *entry : m_stack->entries())
        onPushed(entry, m_stack->kindOf(entry));
}

NavigatorView::~NavigatorView()
{
    // Children go after this body; nothing may call back into a half-gone view.
    disconnect(qApp, nullptr, this, nullptr);
    if (m_stack)
        disconnect(m_stack, nullptr, this, nullptr);
}

bool NavigatorView::animationsOn() const
{
    return isVisible() && width() > 0 && height() > 0;
}

QWidget *NavigatorView::currentPage() const
{
    return m_pages->currentWidget();
}

ModalLayer *NavigatorView::layerOf(QObject *entry) const
{
    for (const auto &layer : m_layers)
        if (layer && layer->content() == entry)
            return layer;
    return nullptr;
}

// Newest first, skipping layers that are leaving or covered by a page. isHidden() asks about the
// layer's own state, so this also works while the whole view is not shown yet.
ModalLayer *NavigatorView::topLayer() const
{
    for (auto it = m_layers.crbegin(); it != m_layers.crend(); ++it)
        if (*it && !(*it)->isLeaving() && !(*it)->isHidden())
            return *it;
    return nullptr;
}

bool NavigatorView::isTransitioning() const
{
    return m_transition->running();
}

void NavigatorView::onPushed(QObject *entry, RouteKind kind)
{
    auto *widget = qobject_cast<QWidget *>(entry);
    if (!widget)
        return; // a plain object (core tests) has nothing to show
    if (kind == RouteKind::page) {
        QWidget *old = m_pages->currentWidget();
        // The old page is grabbed before the switch. A null picture, as for the first page, makes
        // showPage() skip the transition.
        const QPixmap from = animationsOn() && old ? old->grab() : QPixmap();
        m_pages->addWidget(widget);
        showPage(widget, true, from);
        return;
    }
    auto *layer = new ModalLayer(widget, kind, this);
    m_layers.append(layer);
    connect(layer, &ModalLayer::barrierTapped, this, [this, widget, kind] {
        // Sheets close on a tap outside (unless they are made to wait for their own
        // buttons); an alert waits for its buttons.
        auto *sheet = qobject_cast<SheetFrame *>(widget);
        if (kind == RouteKind::sheet && !(sheet && !sheet->isDismissible()))
            m_stack->remove(widget);
    });
    // Layers delete themselves after leaving; this clears the null entries they left in the list.
    m_layers.removeAll(nullptr);
    layer->enter(animationsOn());
    restack();
}

void NavigatorView::onRemoved(QObject *entry, RouteKind kind)
{
    auto *widget = qobject_cast<QWidget *>(entry);
    if (!widget)
        return;
    if (kind == RouteKind::page) {
        // Asked before removeWidget(), which changes the current widget. Removing a page that was
        // not shown needs no transition.
        const bool wasShown = m_pages->currentWidget() == widget;
        const QPixmap from = wasShown && animationsOn() ? widget->grab() : QPixmap();
        m_pages->removeWidget(widget);
        widget->hide();
        if (wasShown) {
            if (auto *next = qobject_cast<QWidget *>(m_stack->topOf(RouteKind::page)))
                showPage(next, false, from);
        }
        restack();
        // Closing the page may have uncovered a dialog or sheet; restack() has just shown it
        // again, so it can take the focus.
        if (ModalLayer *top = topLayer())
            top->content()->setFocus();
        return;
    }
    // leave() marks the layer at once, so the topLayer() call below already finds the next one
    // down while this one is still moving out.
    if (ModalLayer *layer = layerOf(widget))
        layer->leave(animationsOn());
    // Focus goes back to what lies below.
    if (ModalLayer *top = topLayer())
        top->content()->setFocus();
    else if (QWidget *page = currentPage())
        page->setFocus();
}

void NavigatorView::showPage(QWidget *page, bool forward, const QPixmap &from)
{
    m_pages->setCurrentWidget(page);
    // Gives the page its final size now, so that the grab below does not catch it at an old one.
    page->setGeometry(m_pagesHost->rect());
    if (animationsOn() && !from.isNull()) {
        const QPixmap to = page->grab();
        m_transition->run(from, to, forward);
    }
    restack();
    // An open dialog or sheet keeps the focus when the page beneath it changes.
    if (!topLayer())
        page->setFocus();
}

// Order from the bottom: pages, snack bars, a running transition, then the layers, each raised
// over the one before.
void NavigatorView::restack()
{
    m_pagesHost->lower();
    m_snackBars->raise();
    if (m_transition->isVisible())
        m_transition->raise();
    // A page opened above a dialog or sheet covers it until the page closes.
    const QList<QObject *> entries = m_stack ? m_stack->entries() : QList<QObject *>();
    // With entries page, sheet, page the top page is at 2 and the sheet at 1 is hidden; with page,
    // sheet it is at 0 and the sheet shows.
    qsizetype topPage = -1;
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (m_stack->kindOf(entries[i]) == RouteKind::page)
            topPage = i;
    for (const auto &layer : m_layers) {
        if (!layer)
            continue;
        // A leaving layer is not looked up: an entry gone from the stack gives index -1, which
        // would hide the layer in mid-animation.
        if (!layer->isLeaving()) {
            const qsizetype at = entries.indexOf(layer->content());
            layer->setVisible(at > topPage);
        }
        layer->raise();
    }
}

void NavigatorView::keepFocusInside(QWidget *now)
{
    ModalLayer *top = topLayer();
    // Focus outside this view, or no focus at all, is left alone.
    if (!top || !now || !isInside(now, this))
        return;
    // setFocus() triggers this slot again, now with a widget inside the layer, so it ends there.
    if (!isInside(now, top))
        top->content()->setFocus();
}

void NavigatorView::resizeEvent(QResizeEvent *)
{
    m_pagesHost->setGeometry(rect());
    m_snackBars->placeIn(rect());
    m_transition->setGeometry(rect());
    // Each layer lays out its content again in its own resizeEvent().
    for (const auto &layer : m_layers)
        if (layer)
            layer->setGeometry(rect());
}

void NavigatorView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Material::scheme().surface);
}
