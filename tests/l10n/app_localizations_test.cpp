/*
 * Checks the Bangla texts, the language codes that may load them, and the lookup of the texts from
 * an object belonging to a screen, which goes through the current ScreenStack.
 */
#include "l10n/app_localizations.h"

#include "service/navigation.h"

#include <gtest/gtest.h>

TEST(AppLocalizations, BanglaTexts)
{
    const AppLocalizations &bn = AppLocalizations::load(QStringLiteral("bn"));
    EXPECT_EQ(bn.cachedCenters(), QStringLiteral("অফলাইন ডাটা সেন্টার"));
    EXPECT_EQ(bn.voters(), QStringLiteral("ভোটার"));
    EXPECT_EQ(bn.totalCachedSize(), QStringLiteral("মোট অফলাইন ডাটা সাইজ"));
}

TEST(AppLocalizations, OnlyBanglaIsSupported)
{
    const struct {
        const char *code;
        bool supported;
    } cases[] = {{"bn", true}, {"bn_BD", true}, {"en", false}, {"hi", false}, {"", false}};
    for (const auto &c : cases) {
        EXPECT_EQ(AppLocalizations::isSupported(QString::fromLatin1(c.code)), c.supported) << c.code;
        if (!c.supported) {
            try {
                AppLocalizations::load(QString::fromLatin1(c.code));
                ADD_FAILURE() << c.code << " loaded";
            } catch (const std::invalid_argument &e) {
                // The refused code must appear in quotes in the message: "en" as "en" with its
                // quotes, and the empty code as two quotes side by side, so it still shows.
                EXPECT_NE(std::string(e.what()).find(std::string("\"") + c.code + "\""), std::string::npos) << e.what();
            }
        }
    }
}

TEST(AppLocalizations, OfAScreenContext)
{
    ScreenStack stack;
    ScreenStack::setCurrent(&stack);
    auto *screen = new QObject;
    auto *inside = new QObject(screen);
    stack.push(screen);
    // Neither pushed nor a child of a pushed object, unlike `inside`, which finds the texts though
    // only its parent is on the stack.
    QObject removed;
    ASSERT_NE(AppLocalizations::of(inside), nullptr);
    EXPECT_EQ(AppLocalizations::of(inside)->voters(), QStringLiteral("ভোটার"));
    EXPECT_EQ(AppLocalizations::of(&removed), nullptr);
    EXPECT_EQ(AppLocalizations::of(nullptr), nullptr);
}
