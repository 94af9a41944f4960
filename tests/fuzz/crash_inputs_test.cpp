// Every input a fuzzer or a sanitizer run once failed on, kept under
// tests/fixtures/crashes/<entry>/, goes through its reader again here: a regression
// fails the ordinary suite without the fuzzer.
#include "fuzz_entries.h"
#include "support/test_env.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

TEST(CrashInputs, EveryKeptInputReadsWithoutAFinding)
{
    const QDir root(QStringLiteral(VELMORA_FIXTURES "/crashes"));
    ASSERT_TRUE(root.exists());
    int replayed = 0;
    for (const QString &folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const fuzz_entries::Entry *entry = fuzz_entries::find(folder.toStdString());
        ASSERT_NE(entry, nullptr) << "no reader named " << folder.toStdString();
        QDirIterator files(root.filePath(folder), QDir::Files);
        while (files.hasNext()) {
            const QString path = files.next();
            SCOPED_TRACE(path.toStdString());
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            TestEnv env; // disposable folders for the readers that write files
            entry->run(std::string_view(bytes.constData(), std::size_t(bytes.size())));
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0);
}

TEST(CrashInputs, EveryReaderTakesEmptyAndOddInputs)
{
    const std::string odd[] = {"", std::string("\0", 1), "{", "[", "\xFF\xFE", std::string(1000, '['), "PK\x03\x04", "\"\\"};
    for (const fuzz_entries::Entry &entry : fuzz_entries::all()) {
        SCOPED_TRACE(entry.name);
        for (const std::string &bytes : odd) {
            TestEnv env;
            entry.run(bytes);
        }
    }
}
