#pragma once

// Plays a Lottie animation asset in a box, fitted (whole animation visible) or covering
// the box (cut at the sides). Frames are drawn on demand and follow the widget's
// animation clock, so they pause when nobody looks.
#include "platform/lottie_animation.h"

#include <QImage>
#include <QWidget>
#include <memory>

class QVariantAnimation;

class LottieView : public QWidget
{
    Q_OBJECT
public:
    enum class Fit { contain, cover };

    LottieView(const QString &assetPath, Fit fit = Fit::contain, bool repeat = true, QWidget *parent = nullptr);

    QString assetPath() const { return m_path; }
    bool isLoaded() const { return m_animation != nullptr; }
    int currentFrame() const { return m_frame; }
    // A fixed background behind the animation (none: transparent).
    void setBackground(const QColor &color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    QString m_path;
    Fit m_fit;
    bool m_repeat;
    QColor m_background;
    std::unique_ptr<LottieAnimation> m_animation;
    QVariantAnimation *m_clock = nullptr;
    int m_frame = 0;
    QImage m_cache;
    int m_cacheFrame = -1;
    QSize m_cacheSize;
};
