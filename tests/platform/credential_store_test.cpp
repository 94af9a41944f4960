// The credential stores that need no keyring service: the file fallback and the
// choice of store on a machine without a session bus.
#include "platform/credential_store.h"
#include "support/message_log.h"
#include "support/test_env.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <map>

namespace {

// These are the permission bits outside the owner's own. A file whose permissions give an empty
// set when masked with them is closed to group and others; the owner's bits play no part in the
// check.
constexpr auto groupOrOther = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                              | QFile::WriteOther | QFile::ExeOther;

} // namespace

TEST(CredentialFileFallback, KeepsValuesInAFileOnlyTheUserCanRead)
{
    TestEnv env;
    const QString path = env.root() + "/appdata/credentials_fallback.json";
    auto store = CredentialStore::createFileFallback(path);
    // A key that was never written reads as notFound, which callers can tell apart from the failed
    // status of a damaged file.
    EXPECT_EQ(store->read("accessToken").status, CredentialStore::Status::notFound);
    ASSERT_TRUE(store->write("accessToken", "eyJhbGciOi.token"));
    ASSERT_TRUE(store->write("refreshToken", "r-1"));
#ifndef Q_OS_WIN
    // The check follows two writes, so rewriting an existing file must keep it closed just as
    // creating it does.
    EXPECT_EQ(QFileInfo(path).permissions() & groupOrOther, QFile::Permissions());
#endif

    // A second store on the same path has nothing in memory from the first, so what it reads must
    // come from the file.
    auto again = CredentialStore::createFileFallback(path);
    const auto read = again->read("accessToken");
    EXPECT_EQ(read.status, CredentialStore::Status::found);
    EXPECT_EQ(read.value, "eyJhbGciOi.token");
    EXPECT_TRUE(again->remove("accessToken"));
    EXPECT_TRUE(again->remove("accessToken")) << "removing what is not there succeeds";
    // The first store wrote this key itself, yet it must see the removal made through the other
    // one: a copy kept from its own write would give the old token. The refresh token staying
    // shows that a removal takes out one key only.
    EXPECT_EQ(store->read("accessToken").status, CredentialStore::Status::notFound);
    EXPECT_EQ(store->read("refreshToken").value, "r-1");
}

TEST(CredentialFileFallback, ADamagedFileFailsWithoutQuotingIt)
{
    TestEnv env;
    const QString path = env.root() + "/credentials_fallback.json";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The text stops inside the string, with no closing quote or brace, so it cannot be parsed
    // although the secret stands in it readable. An error that quoted the text near the fault
    // would leak it.
    f.write(R"({"accessToken": "secret-value)");
    // Closing flushes QFile's buffer, so the store, which opens the path for itself, sees the
    // whole text.
    f.close();
    auto store = CredentialStore::createFileFallback(path);
    const auto read = store->read("accessToken");
    EXPECT_EQ(read.status, CredentialStore::Status::failed);
    EXPECT_FALSE(read.error.contains("secret")) << read.error.toStdString();
    QString error;
    EXPECT_FALSE(store->write("accessToken", "new", &error)) << "a damaged file is not overwritten";
    EXPECT_FALSE(error.contains("secret"));
}

TEST(CredentialFileFallback, AFileNestedTooDeepIsDamagedNotReadNorOverwritten)
{
    TestEnv env;
    const QString path = env.root() + "/credentials_fallback.json";
    // The brackets balance and the token comes first, so depth is the only thing wrong with this
    // file. Reading must still fail rather than return the token that precedes the deep part.
    const QByteArray deep = "{\"accessToken\":\"t\",\"x\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(deep);
    f.close();
    auto store = CredentialStore::createFileFallback(path);
    EXPECT_EQ(store->read("accessToken").status, CredentialStore::Status::failed);
    EXPECT_FALSE(store->write("accessToken", "new"));
    // Comparing the bytes catches a write that reports failure but has already truncated or
    // rewritten the file.
    QFile again(path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), deep) << "the file is left as it was";
}

TEST(CredentialStoreChoice, AKeyringServiceNeedsASessionBus)
{
    TestEnv env;
    const QString bus = env.root() + "/bus";
    struct Case {
        std::map<std::string, QString> env;
        bool likely;
    };
    // With no variables there is no bus. A session bus address is enough by itself, since the test
    // puts no socket at that path. A runtime folder counts only with a bus socket in it, and this
    // one has none.
    const Case cases[] = {
        {{}, false},
        {{{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus"}}, true},
        {{{"XDG_RUNTIME_DIR", env.root()}}, false}, // no bus socket there
    };
    for (const Case &c : cases) {
        // This lookup takes the place of the process environment, so the answer depends on the
        // case's map alone. A name that is not in the map gives a null string.
        auto get = [&](const char *name) {
            auto it = c.env.find(name);
            return it == c.env.end() ? QString() : it->second;
        };
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
        // On these systems the answer is yes whatever the variables say, so `likely` is not
        // consulted.
        EXPECT_TRUE(CredentialStore::keyringServiceLikely(get));
#else
        EXPECT_EQ(CredentialStore::keyringServiceLikely(get), c.likely);
#endif
    }
}

#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
// Headless: without a session bus the tokens go to the file fallback at once, never
// to the preferences file.
TEST(CredentialStoreChoice, WithoutASessionBusTokensGoToTheFileFallback)
{
    TestEnv env;
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("XDG_RUNTIME_DIR");
    // Dropping the current store makes the next instance() call choose again, so this has to
    // follow the changes to the environment.
    CredentialStore::setInstance(nullptr);
    EXPECT_TRUE(CredentialStore::instance().description().startsWith("file fallback"));

    LocalSave::set("accessToken", "eyJ.headless.token");
    EXPECT_TRUE(QFileInfo::exists(CredentialStore::fallbackPath()));
    EXPECT_EQ(QFileInfo(CredentialStore::fallbackPath()).permissions() & groupOrOther, QFile::Permissions());
    // Without the flush, the token could be missing from the preferences merely because they had
    // not been written yet.
    LocalSave::flush();
    QFile prefs(LocalSave::preferencesPath());
    // A preferences file that does not exist cannot hold the token, so failing to open it is no
    // error here.
    if (prefs.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(prefs.readAll().contains("eyJ.headless.token"));
    }
    // The reset makes LocalSave start afresh, so the token below has to come back from the
    // credential store.
    LocalSave::resetForTests();
    EXPECT_EQ(LocalSave::get("accessToken"), "eyJ.headless.token");
}

// A session bus that does not answer: the first call finds no keyring service and
// the store turns to the file fallback for good.
TEST(CredentialStoreChoice, AKeyringServiceThatDoesNotAnswerLeadsToTheFileFallback)
{
    TestEnv env;
    // The address is set, which makes a keyring look likely, but nothing listens at that path.
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray("unix:path=" + env.root().toUtf8() + "/no-bus-here"));
    CredentialStore::setInstance(nullptr);
    MessageLog log;
    // The choice rests on the environment only; the bus has not been tried yet, so the keychain is
    // still the store in use.
    EXPECT_EQ(CredentialStore::instance().description(), "system keychain");
    LocalSave::set("accessToken", "eyJ.probe.token");
    EXPECT_TRUE(CredentialStore::instance().description().startsWith("file fallback"));
    EXPECT_TRUE(log.mentions("No keyring service answers"));
    EXPECT_FALSE(log.mentions("eyJ.probe.token"));
    // Reading the file through a separate store shows that the value whose write met the dead bus
    // was itself carried over to the file, not just later ones.
    auto file = CredentialStore::createFileFallback(CredentialStore::fallbackPath());
    EXPECT_EQ(file->read("accessToken").value, "eyJ.probe.token");
}
#endif
