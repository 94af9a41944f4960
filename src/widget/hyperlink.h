#pragma once

// The tap overlay of every clickable card: an ink surface above the child that
// covers it exactly. Hover, highlight and splash are black at 7.5 % opacity,
// clipped to the corner radius, and the surface eases its changes over 200 ms.
#include <QFont>
#include <QColor>
#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <functional>

class QVariantAnimation;

class InkOverlay : public QWidget
{
    Q_OBJECT
public:
    InkOverlay(qreal radius, std::function<void()> onTap, QWidget *parent = nullptr);

    void setOnTap(std::function<void()> onTap) { m_onTap = std::move(onTap); }
    void setRadius(qreal radius);
    // Insets the ink inside the widget (for parts whose visible box is smaller).
    void setInkMargins(const QMargins &margins);
    // Taps are ignored (and the hand cursor hidden) while inactive.
    void setActive(bool active);
    bool isActive() const { return m_active; }

    // The overlay's current strength 0..1 (hover/highlight), for tests.
    qreal highlightLevel() const { return m_level; }

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void focusInEvent(QFocusEvent *) override;
    void focusOutEvent(QFocusEvent *) override;

private:
    void animateTo(qreal level);
    void activate();
    QRectF inkRect() const;

    std::function<void()> m_onTap;
    qreal m_radius = 0;
    QMargins m_inkMargins;
    bool m_active = true;
    bool m_hovered = false;
    bool m_pressed = false;
    qreal m_level = 0;
    QPointF m_splashCenter;
    qreal m_splash = 0; // 0..1 progress of the splash ripple
    QVariantAnimation *m_levelAnim = nullptr;
    QVariantAnimation *m_splashAnim = nullptr;
};

struct TextStyle {
    QFont font;
    QColor color;
};

class Hyperlink
{
public:
    // `child` covered by the tap overlay with radius `borderRadius`. The returned widget
    // owns the child.
    static QWidget *widget(qreal borderRadius, QWidget *child, std::function<void()> onTap);
    // A tappable text, centred, inside `padding`, with the overlay at radius 8.
    static QWidget *text(std::function<void()> onTap, const QMargins &padding, const TextStyle &style,
                         const QString &text);
    // The overlay of a widget made by widget() or text().
    static InkOverlay *overlayOf(QWidget *hyperlink);
};
