/*
 * Checks the two steps from a wanted name to a path for an exported file. safeFileName replaces
 * characters one for one and caps the length in UTF-8 bytes; pathInFolder then joins a name to a
 * folder, or returns no value if the result would not lie directly in it. The path test works in
 * temporary folders that are removed at its end.
 */
#include "service/export_file_name.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Dots are replaced just at the start: ..hidden.png becomes __hidden.png, while the dots inside
// voter_card_1_.._.._x stay. An empty name becomes one underscore, so the result is still usable
// as a name.
TEST(ExportFileName, UnsafeCharactersBecomeUnderscores)
{
    struct Case {
        const char *name;
        QString in;
        QString out;
    } cases[] = {
        {"plain Bangla name kept", QStringLiteral("voter_card_123_রহিমা খাতুন"), QStringLiteral("voter_card_123_রহিমা খাতুন")},
        {"path separators", QStringLiteral("voter_card_1_../../x"), QStringLiteral("voter_card_1_.._.._x")},
        {"backslash", QStringLiteral("a\\..\\b"), QStringLiteral("a_.._b")},
        {"control characters", QStringLiteral("a\nb\tc") + QChar(0x7F), QStringLiteral("a_b_c_")},
        {"bidirectional override", QStringLiteral("a") + QChar(0x202E) + QStringLiteral("gnp"), QStringLiteral("a_gnp")},
        {"Windows reserved", QStringLiteral("a:b*c?d\"e<f>g|h"), QStringLiteral("a_b_c_d_e_f_g_h")},
        {"leading dots", QStringLiteral("..hidden.png"), QStringLiteral("__hidden.png")},
        {"only dots", QStringLiteral(".."), QStringLiteral("__")},
        {"empty", QString(), QStringLiteral("_")},
        // ZWJ/ZWNJ shape Bangla conjuncts: they are part of a name, not a danger.
        {"joiners kept", QStringLiteral("র") + QChar(0x200D) + QStringLiteral("্য"), QStringLiteral("র") + QChar(0x200D) + QStringLiteral("্য")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(safeFileName(c.in).toStdString(), c.out.toStdString());
    }
}

TEST(ExportFileName, LengthIsCappedOnACharacterBoundary)
{
    const QString longBangla = QString(QStringLiteral("ক")).repeated(150); // 3 bytes each
    const QString cut = safeFileName(longBangla, 200);
    // The limit counts bytes: 66 letters take 198, and a 67th would need 201.
    EXPECT_EQ(cut, QString(QStringLiteral("ক")).repeated(66));
    EXPECT_LE(cut.toUtf8().size(), 200);
    // A character outside the BMP is never split into half a surrogate pair.
    const QString emoji = QStringLiteral("ab") + QString::fromUcs4(U"\U0001F600");
    // The emoji takes 4 bytes after the 2 of "ab". At 5 it is dropped whole; at 6 it fits exactly,
    // so the limit itself is allowed.
    EXPECT_EQ(safeFileName(emoji, 5), QStringLiteral("ab"));
    EXPECT_EQ(safeFileName(emoji, 6), emoji);
}

TEST(ExportFileName, PathMustLieDirectlyInTheFolder)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    EXPECT_EQ(pathInFolder(folder, QStringLiteral("a.png")), QDir(folder).filePath(QStringLiteral("a.png")));
    // The backslash is refused on every platform, and an absolute path because joining it to the
    // folder would ignore the folder.
    for (const char *bad : {"", ".", "..", "../a.png", "x/a.png", "x\\a.png", "/etc/passwd"})
        EXPECT_FALSE(pathInFolder(folder, QString::fromLatin1(bad)).has_value()) << bad;
    EXPECT_FALSE(pathInFolder(QString(), QStringLiteral("a.png")).has_value());

    // An existing link of that name would send the bytes elsewhere.
    QTemporaryDir elsewhere;
    const QString target = QDir(elsewhere.path()).filePath(QStringLiteral("victim"));
    // The target has to exist so that the link is a working one, not a dangling one.
    QFile(target).open(QIODevice::WriteOnly);
    // The name card.png is acceptable by itself, so the refusal below means something only if the
    // link was really made.
    ASSERT_TRUE(QFile::link(target, QDir(folder).filePath(QStringLiteral("card.png"))));
    EXPECT_FALSE(pathInFolder(folder, QStringLiteral("card.png")).has_value());
}
