// The preferences file, the credential keys and the date-time text form.
#include "service/local_save.h"
#include "support/message_log.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using Doc = nlohmann::ordered_json;

namespace {

// The file as it is once the changes made so far are written.
QByteArray readAll(const QString &path)
{
    LocalSave::flush();
    QFile f(path);
    // A file that can't be opened reads as empty bytes, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    // Pending changes are written out first, so that they don't land on top of the bytes put here.
    LocalSave::flush();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

Doc fileDoc()
{
    // Needs a file that holds valid JSON, as parse throws on anything else, empty input included.
    return Doc::parse(readAll(LocalSave::preferencesPath()).toStdString());
}

// Reads like the keychain, but cannot take anything in.
class RefusingStore : public CredentialStore
{
public:
    ReadResult read(const QString &) override { return {}; }
    // Fills in the error text through the pointer, so a caller has to pass a valid one.
    bool write(const QString &, const QString &, QString *error) override
    {
        *error = "access denied";
        return false;
    }
    bool remove(const QString &, QString *) override { return true; }
    QString description() const override { return "refusing store"; }
};

} // namespace

TEST(LocalSave, ASetIsReadBackAtOnceAndAfterARestart)
{
    TestEnv env;
    EXPECT_EQ(LocalSave::get("lookUpDataDownloadedDateTime"), std::nullopt);
    LocalSave::set("lookUpDataDownloadedDateTime", "2025-01-31 14:05:09.123");
    LocalSave::set("centerDataDownloadedDateTime_4417", "2025-02-01 08:00:00.000");
    EXPECT_EQ(LocalSave::get("lookUpDataDownloadedDateTime"), "2025-01-31 14:05:09.123");

    LocalSave::resetForTests(); // a new run
    EXPECT_EQ(LocalSave::get("lookUpDataDownloadedDateTime"), "2025-01-31 14:05:09.123");
    LocalSave::remove("centerDataDownloadedDateTime_4417");
    EXPECT_EQ(LocalSave::get("centerDataDownloadedDateTime_4417"), std::nullopt);
    // The second restart shows that the removal was stored and did not just change the values in
    // memory.
    LocalSave::resetForTests();
    EXPECT_EQ(LocalSave::get("centerDataDownloadedDateTime_4417"), std::nullopt);
    EXPECT_EQ(LocalSave::keys(), QStringList{"lookUpDataDownloadedDateTime"});
}

TEST(LocalSave, TheFileHoldsPrefixedMembersForOurKeysBesideForeignOnes)
{
    TestEnv env;
    // Mixes foreign members without the prefix, a prefixed member that is not a text, and one of
    // our own date entries. All four have to survive the two calls below.
    writeAll(LocalSave::preferencesPath(),
             R"({"theme":"dark","otherApp.count":3,"flutter.firstRun":false,"flutter.centerDataDownloadedDateTime_12":"2025-01-01 10:00:00.000"})");
    LocalSave::set("centerDataDownloadedDateTime_4417", "2025-02-01 08:00:00.000");
    LocalSave::set("accessToken", "eyJhbGciOiJIUzI1NiJ9.payload.sig");

    // Objects of ordered_json compare in member order, so the new date must come after the
    // existing members, which keep their places. The access token is not among them.
    const Doc expected = Doc::parse(
        R"({"theme":"dark","otherApp.count":3,"flutter.firstRun":false,"flutter.centerDataDownloadedDateTime_12":"2025-01-01 10:00:00.000",)"
        R"("flutter.centerDataDownloadedDateTime_4417":"2025-02-01 08:00:00.000"})");
    EXPECT_EQ(fileDoc(), expected);
    EXPECT_FALSE(readAll(LocalSave::preferencesPath()).contains("eyJhbGciOiJIUzI1NiJ9"));
    EXPECT_EQ(CredentialStore::instance().read("accessToken").value, "eyJhbGciOiJIUzI1NiJ9.payload.sig");

    QStringList keys = LocalSave::keys();
    // Sorted first, so the check does not depend on the order in which keys() returns the names.
    keys.sort();
    // Names come back without the prefix, and the token counts as a key although it lives
    // elsewhere. The prefixed "firstRun", a boolean, and the foreign members are not listed.
    EXPECT_EQ(keys, QStringList({"accessToken", "centerDataDownloadedDateTime_12", "centerDataDownloadedDateTime_4417"}));
}

TEST(LocalSave, CredentialsLiveInTheCredentialStoreOnly)
{
    TestEnv env;
    LocalSave::set("accessToken", "tok-123");
    EXPECT_EQ(LocalSave::get("accessToken"), "tok-123");
    // After the restart the token can't come from memory, and the check of the file below shows
    // that it doesn't come from there either.
    LocalSave::resetForTests();
    EXPECT_EQ(LocalSave::get("accessToken"), "tok-123");
    EXPECT_FALSE(readAll(LocalSave::preferencesPath()).contains("tok-123"));

    LocalSave::remove("accessToken");
    LocalSave::remove("refreshToken"); // never written: nothing to do
    EXPECT_EQ(LocalSave::get("accessToken"), std::nullopt);
    // Asks the credential store directly, so a removal that only hid the value inside LocalSave
    // would fail here.
    EXPECT_EQ(CredentialStore::instance().read("accessToken").status, CredentialStore::Status::notFound);
    EXPECT_FALSE(LocalSave::keys().contains("accessToken"));
}

TEST(LocalSave, ATokenLeftInThePreferencesFileMovesToTheCredentialStoreOnFirstRead)
{
    TestEnv env;
    writeAll(LocalSave::preferencesPath(), R"({"flutter.accessToken":"legacy-tok","flutter.lookUpDataDownloadedDateTime":"x"})");
    EXPECT_EQ(LocalSave::get("accessToken"), "legacy-tok");
    EXPECT_EQ(CredentialStore::instance().read("accessToken").value, "legacy-tok");
    // Only the token's member leaves the file; the date entry beside it stays.
    EXPECT_EQ(fileDoc(), Doc::parse(R"({"flutter.lookUpDataDownloadedDateTime":"x"})"));
    // With the token gone from the file, this second read has to be answered by the credential
    // store.
    LocalSave::resetForTests();
    EXPECT_EQ(LocalSave::get("accessToken"), "legacy-tok");
}

TEST(LocalSave, AStaleTokenInTheFileGivesWayToTheStoredOne)
{
    TestEnv env;
    // Writes past LocalSave, so that the store and the file hold different tokens before the first
    // read.
    CredentialStore::instance().write("accessToken", "current");
    writeAll(LocalSave::preferencesPath(), R"({"flutter.accessToken":"stale"})");
    EXPECT_EQ(LocalSave::get("accessToken"), "current");
    // The outdated member is removed even though its value was not used, and an empty object
    // remains as the file.
    EXPECT_EQ(fileDoc(), Doc::object());
}

TEST(LocalSave, AMigrationTheStoreRefusesKeepsTheTokenInTheFileAndOutOfTheLog)
{
    TestEnv env;
    // The refusing store must be in place before the first get, because that read is what starts
    // the move. The test hands over ownership of it.
    CredentialStore::setInstance(std::make_unique<RefusingStore>());
    writeAll(LocalSave::preferencesPath(), R"({"flutter.accessToken":"legacy-tok"})");
    // Created before the calls under test, so that their messages are caught.
    MessageLog log;
    EXPECT_EQ(LocalSave::get("accessToken"), "legacy-tok");
    EXPECT_EQ(fileDoc(), Doc::parse(R"({"flutter.accessToken":"legacy-tok"})"));
    LocalSave::set("accessToken", "new-tok"); // refused too: held for this run only
    EXPECT_EQ(LocalSave::get("accessToken"), "new-tok");
    EXPECT_FALSE(readAll(LocalSave::preferencesPath()).contains("new-tok"));
    // Makes sure that something was logged; with an empty log the two checks below would hold
    // without proving anything.
    ASSERT_FALSE(log.lines.isEmpty());
    EXPECT_FALSE(log.mentions("legacy-tok"));
    EXPECT_FALSE(log.mentions("new-tok"));
}

TEST(LocalSave, AFileThatIsNotAJsonObjectIsKeptAsideAndTheStoreStartsEmpty)
{
    // A text cut off in the middle, a list, an empty file and a plain string. The second and
    // fourth are valid JSON, so being parseable is not enough: the top level has to be an object.
    const QByteArray contents[] = {"{\"flutter.lookUpDataDownloadedDateTime\": \"2025-01-", "[1, 2]", "", "\"text\""};
    for (const QByteArray &content : contents) {
        TestEnv env;
        // Fixes the time that goes into the copy's name: 4 March 2025, 05:06:07 becomes
        // 20250304-050607.
        Clock::setNow(QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7)));
        writeAll(LocalSave::preferencesPath(), content);
        MessageLog log;
        EXPECT_EQ(LocalSave::get("lookUpDataDownloadedDateTime"), std::nullopt) << content.toStdString();
        const QString copy = Paths::appData() + "/shared_preferences.damaged-20250304-050607.json";
        // The copy must match byte for byte, including the broken or empty content.
        EXPECT_EQ(readAll(copy), content);
        EXPECT_TRUE(log.mentions(copy)) << content.toStdString();

        // Saving works again right after the damage, and the file then holds only the new entry
        // while the copy stays as it was.
        LocalSave::set("lookUpDataDownloadedDateTime", "2025-03-04 05:06:07.000");
        EXPECT_EQ(fileDoc(), Doc::parse(R"({"flutter.lookUpDataDownloadedDateTime":"2025-03-04 05:06:07.000"})"));
        EXPECT_EQ(readAll(copy), content);
    }
}

TEST(LocalSave, AFileTheReaderCannotTakeForAnyReasonIsKeptAside)
{
    // In these cases one bad member makes the whole file unusable, even if a good entry stands
    // beside it: 1e400 is past the largest double, about 1.8e308. The nesting case "one beyond the
    // limit" has 64 lists inside the outer object, 65 levels in all.
    const struct {
        const char *name;
        QByteArray content;
    } cases[] = {
        {"number beyond a double", R"({"flutter.lookUpDataDownloadedDateTime":"2025-01-01 10:00:00.000","n":1e400})"},
        {"negative number beyond a double", R"({"flutter.x":-1e999})"},
        {"nested a hundred thousand deep", "{\"other\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}"},
        {"nested one beyond the limit", "{\"other\":" + QByteArray(64, '[') + QByteArray(64, ']') + "}"},
        {"escaped lone surrogate", R"({"flutter.x":"\ud800"})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestEnv env;
        Clock::setNow(QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7)));
        writeAll(LocalSave::preferencesPath(), c.content);
        MessageLog log;
        EXPECT_EQ(LocalSave::get("lookUpDataDownloadedDateTime"), std::nullopt);
        const QString copy = Paths::appData() + "/shared_preferences.damaged-20250304-050607.json";
        EXPECT_EQ(readAll(copy), c.content);
        EXPECT_TRUE(log.mentions(copy));
        // The damaged file is moved, not copied: nothing is left under the old name until the next
        // change is written.
        EXPECT_FALSE(QFileInfo::exists(LocalSave::preferencesPath()));

        LocalSave::set("lookUpDataDownloadedDateTime", "2025-03-04 05:06:07.000");
        EXPECT_EQ(fileDoc(), Doc::parse(R"({"flutter.lookUpDataDownloadedDateTime":"2025-03-04 05:06:07.000"})"));
    }
    // At the limit the file is read as it is.
    TestEnv env;
    // Here 63 lists plus the outer object make exactly 64 levels, the deepest nesting that is
    // still accepted.
    writeAll(LocalSave::preferencesPath(), "{\"flutter.a\":\"b\",\"other\":" + QByteArray(63, '[') + QByteArray(63, ']') + "}");
    EXPECT_EQ(LocalSave::get("a"), "b");
}

TEST(LocalSave, AFileThatCannotBeReadIsTriedAgainAndChangesMadeMeanwhileAreKept)
{
    TestEnv env;
    const QString path = LocalSave::preferencesPath();
    ASSERT_TRUE(QDir().mkpath(path)); // a folder where the file should be: unreadable
    EXPECT_EQ(LocalSave::get("lookUpDataDownloadedDateTime"), std::nullopt);
    // The change can't be merged with the file yet, but it has to be readable at once.
    LocalSave::set("centerDataDownloadedDateTime_7", "2025-01-01 09:00:00.000");
    EXPECT_EQ(LocalSave::get("centerDataDownloadedDateTime_7"), "2025-01-01 09:00:00.000");

    ASSERT_TRUE(QDir(path).removeRecursively());
    writeAll(path, R"({"other":1,"flutter.lookUpDataDownloadedDateTime":"2024-12-31 23:59:59.000"})");
    // The earlier miss must not be remembered: once the file is readable, its own value is found.
    EXPECT_EQ(LocalSave::get("lookUpDataDownloadedDateTime"), "2024-12-31 23:59:59.000");
    // The change made in the meantime joins the members already in the file, after them, instead
    // of replacing them.
    EXPECT_EQ(fileDoc(), Doc::parse(R"({"other":1,"flutter.lookUpDataDownloadedDateTime":"2024-12-31 23:59:59.000",)"
                                    R"("flutter.centerDataDownloadedDateTime_7":"2025-01-01 09:00:00.000"})"));
}

TEST(LocalSaveDateTime, TextFormAndItsReaders)
{
    const QDateTime t(QDate(2025, 1, 31), QTime(14, 5, 9, 123));
    EXPECT_EQ(LocalSave::dateTimeText(t), "2025-01-31 14:05:09.123");
    // Seconds and milliseconds are written even when they are zero, so the text has a fixed
    // length.
    EXPECT_EQ(LocalSave::dateTimeText(QDateTime(QDate(2025, 1, 1), QTime(0, 0))), "2025-01-01 00:00:00.000");

    struct Case {
        const char *text;
        std::optional<QDateTime> expected;
    };
    // A space or a T may separate date and time, and seconds and fraction may be left out. The
    // fraction is a decimal part, so .5 means 500 milliseconds, and digits past the third are cut:
    // .123456 gives 123. A trailing Z marks UTC, and the result is converted to local time. Days
    // that don't exist, hour 24 and day-first dates give no value.
    const Case cases[] = {
        {"2025-01-31 14:05:09.123", t},
        {"2025-01-31T14:05:09.123", t},
        {"2025-01-31 14:05:09.123456", t},
        {"2025-01-31T14:05:09.123000", t},
        {"2025-01-31 14:05:09.5", QDateTime(QDate(2025, 1, 31), QTime(14, 5, 9, 500))},
        {"2025-01-31 14:05:09", QDateTime(QDate(2025, 1, 31), QTime(14, 5, 9))},
        {"2025-01-31 14:05", QDateTime(QDate(2025, 1, 31), QTime(14, 5))},
        {"2025-01-31T08:05:09.123Z", QDateTime(QDate(2025, 1, 31), QTime(8, 5, 9, 123), Qt::UTC).toLocalTime()},
        {"2025-02-30 10:00:00.000", std::nullopt},
        {"2025-01-31 24:00:00.000", std::nullopt},
        {"31-01-2025 10:00:00", std::nullopt},
        {"", std::nullopt},
        {"yesterday", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LocalSave::parseDateTime(c.text), c.expected) << c.text;
    // Writing and reading back must return the same moment, down to the millisecond.
    EXPECT_EQ(LocalSave::parseDateTime(LocalSave::dateTimeText(t)), t);
}
