/*
 * Checks how the legacy Bangla fonts are loaded from a folder, reloaded, reported when absent or
 * damaged, and turned into PDF text styles. Each loading test fills a temporary folder, hands its
 * path to the manager and then compares the load result with what the manager holds. The manager
 * is one shared instance, so the fixture resets it before and after each test. Kalpurush decides
 * the outcome: getFont() and ts() fail until it is loaded, while other fonts may be missing.
 */
#include "config/settings.h"
#include "merundal/bangla_font_manager.h"
#include "merundal/bangla_font_type_extension.h"
#include "platform/assets.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Compared as a whole, so getFont() and ts() must both fail with exactly this text.
const char *kNotLoaded =
    "Font BanglaFontType.kalpurush not loaded! Call await BanglaFontManager().initialize() before using.";

// A legacy font folder laid out as the manager expects. No legacy font exists on
// this machine, so the embedded fonts stand in for them: the manager only needs
// TrueType files at the right places.
class FontFolder
{
public:
    QString path() const { return m_dir.path(); }

    // Font files sit in subfolders, such as Default/kalpurush.ttf, so the subfolder is made before
    // the file is opened. A second call for the same type overwrites the file, which is how a
    // changed font is staged. A failed ASSERT leaves only this method, not the calling test.
    void put(BanglaFontType type, const QByteArray &bytes)
    {
        const QString file = m_dir.filePath(BanglaFontTypes::fontFile(type));
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    void remove(BanglaFontType type) { QFile::remove(m_dir.filePath(BanglaFontTypes::fontFile(type))); }

    static QByteArray regular() { return Assets::read(QStringLiteral(":/fonts/NotoSansBengali-Regular.ttf")); }
    static QByteArray bold() { return Assets::read(QStringLiteral(":/fonts/NotoSansBengali-Bold.ttf")); }
    static QByteArray icons() { return Assets::read(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf")); }

private:
    // Removed with its contents when the FontFolder goes out of scope, so no two tests or cases
    // share files.
    QTemporaryDir m_dir;
};

class BanglaFontManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Stops here if the embedded font cannot be read; otherwise put() would write empty files
        // and the tests would seem to fail in the manager.
        ASSERT_FALSE(FontFolder::regular().isEmpty());
        manager().resetForTests();
    }
    void TearDown() override { manager().resetForTests(); }
    static BanglaFontManager &manager() { return BanglaFontManager::instance(); }
};

// Returns the message of a BanglaFontError, or "no failure" when the action returns normally,
// which never equals kNotLoaded. An exception of another type passes through and fails the test.
std::string failureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const BanglaFontError &e) {
        return e.message().toStdString();
    }
    return "no failure";
}

} // namespace

TEST(BanglaFontType, TwentyThreeFontsInLoadingOrder)
{
    const auto &all = BanglaFontTypes::all();
    ASSERT_EQ(all.size(), 23);
    EXPECT_EQ(all.first(), BanglaFontType::adorOrjoma);
    // Positions count from zero, so Kalpurush is the sixth font. The order shows in load results
    // too: the next tests expect Kalpurush before openSans, and the problem for adorOrjoma first.
    EXPECT_EQ(all.at(5), BanglaFontType::kalpurush);
    EXPECT_EQ(all.last(), BanglaFontType::openSans);
    EXPECT_EQ(BanglaFontTypes::toString(BanglaFontType::kalpurush), "BanglaFontType.kalpurush");
    EXPECT_EQ(BanglaFontTypes::fontFile(BanglaFontType::kalpurush), "Default/kalpurush.ttf");
    EXPECT_EQ(BanglaFontTypes::fontFile(BanglaFontType::charuChandanBloodDrip),
              "CharuChandanBloodDrip/Charu_Chandan_Blood_Regular.ttf");
    EXPECT_EQ(BanglaFontTypes::fontFile(BanglaFontType::tomalicca), "Tomalicca/TOMALICCA.ttf");
}

TEST_F(BanglaFontManagerTest, GetFontAndStyleBeforeLoadingFail)
{
    EXPECT_FALSE(manager().hasKalpurush());
    EXPECT_EQ(failureOf([] { BanglaFontManager::instance().getFont(); }), kNotLoaded);
    EXPECT_EQ(failureOf([] { BanglaFontTypeExtension::ts(8, QFont::Bold); }), kNotLoaded);
    EXPECT_EQ(failureOf([] { BanglaFontTypeExtension::ts(6); }), kNotLoaded);
}

TEST_F(BanglaFontManagerTest, MissingFontsOtherThanKalpurushDoNotBlock)
{
    FontFolder folder;
    folder.put(BanglaFontType::kalpurush, FontFolder::regular());
    // The icon font has a family name unlike the Bengali one, so the family check below proves
    // that openSans got its own file and not the Kalpurush one.
    folder.put(BanglaFontType::openSans, FontFolder::icons());

    const BanglaFontLoadResult result = manager().initialize(folder.path());
    EXPECT_TRUE(result.kalpurushAvailable);
    EXPECT_EQ(result.loaded, (QList<BanglaFontType>{BanglaFontType::kalpurush, BanglaFontType::openSans}));
    // One problem for each absent font: 23 types less the 2 files put in the folder.
    ASSERT_EQ(result.problems.size(), 21);
    EXPECT_TRUE(result.problems.first().endsWith(QStringLiteral("AdorOrjoma/Ador_Orjoma.ttf: missing")))
        << result.problems.first().toStdString();

    const BanglaFont kalpurush = manager().getFont();
    EXPECT_FALSE(kalpurush.family.isEmpty());
    // The family must be the one Qt registered under this id, read from the font file rather than
    // derived from the type or file name.
    EXPECT_EQ(QFontDatabase::applicationFontFamilies(kalpurush.fontId).value(0), kalpurush.family);
    EXPECT_EQ(manager().font(BanglaFontType::openSans)->family, QStringLiteral("Material Icons"));
    EXPECT_FALSE(manager().font(BanglaFontType::kalpona).has_value());
}

TEST_F(BanglaFontManagerTest, WithoutKalpurushTheCallerIsTold)
{
    struct Case {
        const char *name;
        // Runs on a new, empty folder for each case and may write files into it before giving the
        // path.
        std::function<QString(FontFolder &)> prepare; // gives the folder to load from
    };
    const Case cases[] = {
        {"no folder set", [](FontFolder &) { return QString(); }},
        {"folder does not exist", [](FontFolder &f) -> QString { return f.path() + QStringLiteral("/absent"); }},
        {"only other fonts",
         [](FontFolder &f) {
             // A readable font under another type: it must not make Kalpurush count as available.
             f.put(BanglaFontType::kalpona, FontFolder::regular());
             return f.path();
         }},
        {"damaged Kalpurush",
         [](FontFolder &f) {
             f.put(BanglaFontType::kalpurush, QByteArray("not a font at all, just some bytes"));
             return f.path();
         }},
        {"empty Kalpurush",
         [](FontFolder &f) {
             f.put(BanglaFontType::kalpurush, QByteArray());
             return f.path();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole loop, so each case needs its own reset; a font held from
        // an earlier load would survive a failed one.
        manager().resetForTests();
        FontFolder folder;
        const BanglaFontLoadResult result = manager().initialize(c.prepare(folder));
        EXPECT_FALSE(result.kalpurushAvailable);
        EXPECT_FALSE(result.problems.isEmpty());
        EXPECT_FALSE(manager().hasKalpurush());
        EXPECT_EQ(failureOf([] { BanglaFontManager::instance().getFont(); }), kNotLoaded);
    }
}

TEST_F(BanglaFontManagerTest, DamagedFileIsNamed)
{
    FontFolder folder;
    folder.put(BanglaFontType::kalpurush, QByteArray(4096, 'x'));
    const BanglaFontLoadResult result = manager().initialize(folder.path());
    // The list must hold this exact entry, full path and reason together, so a damaged file is
    // told apart from a missing one.
    EXPECT_TRUE(result.problems.contains(folder.path() + QStringLiteral("/Default/kalpurush.ttf: not a readable TrueType font")))
        << result.problems.join('\n').toStdString();
}

TEST_F(BanglaFontManagerTest, FolderComesFromTheSettings)
{
    FontFolder folder;
    folder.put(BanglaFontType::kalpurush, FontFolder::regular());
    // Settings are shared by the whole process, so the ones in force are copied first and put back
    // at the end.
    const std::optional<Settings> previous = Settings::isLoaded() ? std::optional(Settings::instance()) : std::nullopt;
    Settings settings = previous.value_or(Settings());
    settings.legacyFontDir = folder.path();
    Settings::setInstance(settings);

    // Called without a path, initialize() takes the folder from legacyFontDir.
    EXPECT_TRUE(manager().initialize().kalpurushAvailable);

    settings.legacyFontDir.clear();
    Settings::setInstance(settings);
    // Without this reset the Kalpurush loaded above would still be held, and clearing the folder
    // setting would not show.
    manager().resetForTests();
    EXPECT_FALSE(manager().initialize().kalpurushAvailable);

    if (previous)
        Settings::setInstance(*previous);
}

TEST_F(BanglaFontManagerTest, RepeatedLoadingKeepsOrReplacesFonts)
{
    FontFolder folder;
    folder.put(BanglaFontType::kalpurush, FontFolder::regular());
    manager().initialize(folder.path());
    // The registration id tells the cases apart: the same id means the font was kept, a new one
    // that it was registered again.
    const int first = manager().getFont().fontId;

    // The same file again: the registered font stays.
    manager().initialize(folder.path());
    EXPECT_EQ(manager().getFont().fontId, first);

    // A changed file replaces it, and the old registration is withdrawn.
    folder.put(BanglaFontType::kalpurush, FontFolder::bold());
    manager().initialize(folder.path());
    const BanglaFont replaced = manager().getFont();
    EXPECT_NE(replaced.fontId, first);
    // Qt gives no families for an id that has been removed, so an empty list shows the old font is
    // no longer registered.
    EXPECT_TRUE(QFontDatabase::applicationFontFamilies(first).isEmpty());
    EXPECT_EQ(replaced.styleName, QStringLiteral("Bold"));

    // A file gone on a later run leaves the font loaded before.
    folder.remove(BanglaFontType::kalpurush);
    const BanglaFontLoadResult result = manager().initialize(folder.path());
    EXPECT_TRUE(result.kalpurushAvailable);
    // `loaded` leaves out a font whose file was gone in this run, while kalpurushAvailable stays
    // true because the manager still holds the earlier one.
    EXPECT_FALSE(result.loaded.contains(BanglaFontType::kalpurush));
    EXPECT_EQ(manager().getFont().fontId, replaced.fontId);
}

TEST_F(BanglaFontManagerTest, TextStyleUsesKalpurushForBothWeights)
{
    FontFolder folder;
    folder.put(BanglaFontType::kalpurush, FontFolder::regular());
    manager().initialize(folder.path());
    const BanglaFont kalpurush = manager().getFont();

    // The weight picks which field carries the font: Bold fills fontBold alone, the default Normal
    // fills font alone. Both hold the same Kalpurush.
    const PdfTextStyle bold = BanglaFontTypeExtension::ts(8, QFont::Bold);
    EXPECT_EQ(bold.color, QColor(0, 0, 0, 255));
    EXPECT_EQ(bold.fontSize, 8);
    EXPECT_EQ(bold.fontWeight, QFont::Bold);
    EXPECT_FALSE(bold.font.has_value());
    ASSERT_TRUE(bold.fontBold.has_value());
    EXPECT_EQ(bold.fontBold->fontId, kalpurush.fontId);

    const PdfTextStyle regular = BanglaFontTypeExtension::ts(6);
    EXPECT_EQ(regular.fontSize, 6);
    EXPECT_EQ(regular.fontWeight, QFont::Normal);
    ASSERT_TRUE(regular.font.has_value());
    EXPECT_FALSE(regular.fontBold.has_value());

    // Both draw the Kalpurush face itself: bold is not synthesised, and no other
    // font stands in for a missing glyph.
    for (const PdfTextStyle *style : {&bold, &regular}) {
        const QFont f = style->qFont();
        EXPECT_EQ(f.family(), kalpurush.family);
        EXPECT_EQ(f.pointSizeF(), style->fontSize);
        // Holds for the bold style too, though its fontWeight is Bold: the loaded face is a
        // regular one, and asking Qt for Bold would make it thicken the glyphs.
        EXPECT_LT(f.weight(), QFont::Bold);
        EXPECT_TRUE(f.styleStrategy() & QFont::NoFontMerging);
        // QFont only repeats what was asked for; QFontInfo tells which face Qt matched, so these
        // checks catch a silent substitution.
        const QFontInfo info(f);
        EXPECT_EQ(info.family(), kalpurush.family);
        EXPECT_EQ(info.styleName(), kalpurush.styleName);
    }
}
