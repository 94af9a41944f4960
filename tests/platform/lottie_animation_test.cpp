/*
 * Loads the built-in animations and renders their last frame, and checks that a missing or cut-off
 * file gives an empty result.
 */
#include "platform/lottie_animation.h"

#include <gtest/gtest.h>

namespace {
// One pixel that is not fully transparent is enough; a frame on which nothing was drawn has none.
bool hasInk(const QImage &img)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 0)
                return true;
    return false;
}
} // namespace

TEST(LottieAssets, EveryBuiltInAnimationLoadsAndDraws)
{
    for (const char *name : {"loading", "noData", "success", "error", "info", "warning"}) {
        const QString path = QStringLiteral("assets/lottie/%1.json").arg(QLatin1String(name));
        auto anim = LottieAnimation::fromAsset(path);
        ASSERT_TRUE(anim) << name;
        EXPECT_GT(anim->frameCount(), 10) << name;
        EXPECT_GT(anim->durationMs(), 500) << name;
        // Frames count from zero, so this is the last valid one. An animation that fades out
        // completely would fail here.
        const QImage last = anim->render(anim->frameCount() - 1, QSize(120, 120));
        EXPECT_EQ(last.size(), QSize(120, 120));
        EXPECT_TRUE(hasInk(last)) << name;
    }
}

TEST(LottieAssets, MissingOrDamagedAnimationGivesNothing)
{
    EXPECT_FALSE(LottieAnimation::fromAsset(QStringLiteral("assets/lottie/none.json")));
    EXPECT_FALSE(LottieAnimation::fromData(QByteArray("{\"v\":"), QStringLiteral("broken")));
}
