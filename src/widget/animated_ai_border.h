#pragma once

// Draws the eye to a part once: a multicolour gradient border that turns around the
// child. Each time the part is put on screen it plays over 3500 ms (width 0 for the
// first 1000 ms, rising to 3 over 1000 ms, holding 500 ms, falling over 1000 ms); the
// border exists only from 800 ms until the end, after which the child stands alone.
#include <QWidget>

class QVariantAnimation;

class AnimatedAiBorder : public QWidget
{
    Q_OBJECT
public:
    static constexpr int durationMs = 3500;
    static constexpr int showAfterMs = 800;
    static constexpr qreal maxWidth = 3;
    static constexpr int turnMs = 800;   // one turn of the gradient
    static constexpr qreal glowSize = 36;

    AnimatedAiBorder(QWidget *child, qreal borderRadius, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    // True while the border is part of the picture (shown and not yet finished).
    bool isBorderShown() const { return m_shown && !m_finished; }
    bool isFinished() const { return m_finished; }
    qreal borderWidth() const;
    // The border width at a point of the 3500 ms run.
    static qreal borderWidthAt(int elapsedMs);

protected:
    void showEvent(QShowEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void onTick();

    QWidget *m_child;
    QWidget *m_overlay;
    qreal m_radius;
    bool m_started = false;
    bool m_shown = false;
    bool m_finished = false;
    int m_elapsed = 0;
    qreal m_turn = 0;
    QVariantAnimation *m_controller;
    QVariantAnimation *m_rotation;

    friend class AiBorderOverlay;
};
