/*
 * Loads a vector animation from an asset or from bytes and draws single frames of it into images
 * through rlottie. Both factories return null on failure, so an object they hand out owns a loaded
 * animation, which the other methods use without checking; a moved-from object has none.
 */
#include "platform/lottie_animation.h"

#include "platform/assets.h"

#include <rlottie.h>

// Defined here because destroying or moving the owned animation needs its full type, which the
// header only declares.
LottieAnimation::~LottieAnimation() = default;
LottieAnimation::LottieAnimation(LottieAnimation &&) noexcept = default;
LottieAnimation &LottieAnimation::operator=(LottieAnimation &&) noexcept = default;

std::unique_ptr<LottieAnimation> LottieAnimation::fromAsset(const QString &assetPath)
{
    const QByteArray data = Assets::read(assetPath);
    if (data.isEmpty())
        return nullptr;
    return fromData(data, assetPath);
}

std::unique_ptr<LottieAnimation> LottieAnimation::fromData(const QByteArray &json, const QString &key)
{
    // rlottie keeps a cache by key; the key must change with the content, so the
    // content's size is part of it.
    auto anim = rlottie::Animation::loadFromData(json.toStdString(), QString(key + QLatin1Char('#') + QString::number(json.size())).toStdString(),
                                                 std::string(), false);
    if (!anim || anim->totalFrame() == 0)
        return nullptr;
    std::unique_ptr<LottieAnimation> out(new LottieAnimation);
    out->m_animation = std::move(anim);
    return out;
}

int LottieAnimation::frameCount() const
{
    return int(m_animation->totalFrame());
}

double LottieAnimation::frameRate() const
{
    return m_animation->frameRate();
}

int LottieAnimation::durationMs() const
{
    return int(m_animation->duration() * 1000.0);
}

QSize LottieAnimation::size() const
{
    size_t w = 0, h = 0;
    m_animation->size(w, h);
    return QSize(int(w), int(h));
}

QImage LottieAnimation::render(int frame, const QSize &size) const
{
    if (size.isEmpty())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    rlottie::Surface surface(reinterpret_cast<uint32_t *>(image.bits()), size_t(size.width()), size_t(size.height()),
                             size_t(image.bytesPerLine()));
    // Frames run from 0 to the count less one: with 60 frames, 75 draws frame 59 and -1 draws
    // frame 0.
    const int last = std::max(0, frameCount() - 1);
    m_animation->renderSync(size_t(std::clamp(frame, 0, last)), surface, true);
    return image;
}
