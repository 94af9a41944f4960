/*
 * Checks which entries getMainMenu returns, in what order, and when their pages are made. The show
 * flags travel from a version file through the ProviderSplash held in AppRoot, while the visitor
 * role is an argument of the call. AppRoot and the page factories are shared state, so the fixture
 * clears both after each test.
 */
#include "constant/main_menu.h"

#include "provider/app_root.h"
#include "provider/provider_splash.h"

#include <gtest/gtest.h>

namespace {

class MainMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppRoot::reset();
        AppRoot::registerProvider<ProviderSplash>();
    }
    void TearDown() override
    {
        // A test's factories may capture its locals by reference, so they must not stay registered
        // once it has ended.
        MainMenu::setPages({});
        AppRoot::reset();
    }
    QStringList titles(bool onlyVisitor)
    {
        QStringList out;
        for (const auto &entry : getMainMenu(nullptr, onlyVisitor))
            out.append(entry.title);
        return out;
    }
    void setFlags(bool result, bool map, bool service)
    {
        nlohmann::json file = {{"statusCode", 200},          {"showElectionResult", result},
                               {"showOverviewMap", map},     {"showElectionService", service},
                               {"allowVoterListPublic", true}};
        AppRoot::read<ProviderSplash>().readVersionFile(file);
    }
};

TEST_F(MainMenuTest, EntriesFollowTheFlagsAndTheRole)
{
    const QString R = QStringLiteral("ফলাফল"), M = QStringLiteral("সেন্টিমেন্ট"), V = QStringLiteral("ভোটার"),
                  S = QStringLiteral("সেবা"), C = QStringLiteral("সব প্রার্থী");
    // The service entry S needs its flag on and a non-visitor, so {false, false, true, true} gives
    // just V and C. R and M follow their own flags whatever the role.
    const struct {
        bool result, map, service, visitor;
        QStringList expected;
    } cases[] = {
        {true, true, true, true, {R, M, V, C}},
        {true, true, true, false, {R, M, V, S, C}},
        {false, false, false, false, {V, C}},
        {false, false, false, true, {V, C}},
        {false, false, true, false, {V, S, C}},
        {false, false, true, true, {V, C}},
        {true, false, false, true, {R, V, C}},
        {false, true, false, false, {M, V, C}},
    };
    for (const auto &c : cases) {
        // One provider serves all rows, so each read must overwrite the earlier flags: the third
        // row turns off what the second left on.
        setFlags(c.result, c.map, c.service);
        EXPECT_EQ(titles(c.visitor), c.expected)
            << c.result << c.map << c.service << " visitor=" << c.visitor;
    }
}

TEST_F(MainMenuTest, IconsAndFreshPagesAtEveryCall)
{
    int made = 0;
    auto factory = [&made] {
        ++made;
        return new QObject;
    };
    MainMenu::setPages({factory, factory, factory, factory, factory});
    // No version file is read in this test; the five icons expected below mean the provider's
    // starting flags show every entry to a non-visitor.
    const auto menu = getMainMenu(nullptr, false);
    QStringList icons;
    for (const auto &e : menu)
        icons.append(e.icon);
    EXPECT_EQ(icons, (QStringList{QStringLiteral("data_exploration"), QStringLiteral("map"),
                                  QStringLiteral("people_alt"), QStringLiteral("analytics"), QStringLiteral("person")}));
    EXPECT_EQ(made, 0) << "pages are made only when an entry is shown";
    // The caller owns the pages. Both are alive when compared, so different addresses prove
    // different objects.
    std::unique_ptr<QObject> a(menu[2].page()), b(getMainMenu(nullptr, false)[2].page());
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(made, 2);
}

} // namespace
