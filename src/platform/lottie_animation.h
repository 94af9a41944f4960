#pragma once

// A vector animation in the Lottie format, rendered frame by frame (rlottie).
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <memory>

namespace rlottie {
class Animation;
}

class LottieAnimation
{
public:
    ~LottieAnimation();
    LottieAnimation(LottieAnimation &&) noexcept;
    LottieAnimation &operator=(LottieAnimation &&) noexcept;

    // Null when the asset is missing or not a Lottie document.
    static std::unique_ptr<LottieAnimation> fromAsset(const QString &assetPath);
    static std::unique_ptr<LottieAnimation> fromData(const QByteArray &json, const QString &key);

    int frameCount() const;
    double frameRate() const;
    int durationMs() const;
    // The canvas size the animation was drawn for.
    QSize size() const;

    // One frame drawn into an image of `size` (aspect ratio kept, centred, transparent around).
    QImage render(int frame, const QSize &size) const;

private:
    LottieAnimation() = default;
    std::unique_ptr<rlottie::Animation> m_animation;
};
