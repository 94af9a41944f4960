/*
 * Registers small providers with AppRoot and checks that they are made on first read, shared
 * afterwards and refused when misused. The registry outlives a single test, so the fixture empties
 * it before and after each one.
 */
#include "provider/app_root.h"
#include "provider/provider_base.h"

#include <gtest/gtest.h>

namespace {

// Counts constructions of the two registered kinds, which shows when AppRoot really makes an
// object.
int g_created = 0;

class ProviderFirst : public ProviderBase
{
    Q_OBJECT
public:
    ProviderFirst() { ++g_created; }
};

class ProviderSecond : public ProviderBase
{
    Q_OBJECT
public:
    ProviderSecond() { ++g_created; }
    int value = 0;
};

// Is never registered, so that reading it must throw.
class ProviderUnregistered : public ProviderBase
{
    Q_OBJECT
};

struct RootFixture : ::testing::Test {
    void SetUp() override
    {
        AppRoot::reset();
        g_created = 0;
    }
    void TearDown() override { AppRoot::reset(); }
};

} // namespace

TEST_F(RootFixture, RegisteringKeepsOrderAndCreatesNothing)
{
    AppRoot::registerProvider<ProviderFirst>();
    AppRoot::registerProvider<ProviderSecond>();
    EXPECT_EQ(AppRoot::registeredNames(), (QStringList{QStringLiteral("ProviderFirst"), QStringLiteral("ProviderSecond")}));
    EXPECT_EQ(g_created, 0);
    EXPECT_FALSE(AppRoot::isCreated<ProviderFirst>());
}

TEST_F(RootFixture, FirstReadCreatesAndLaterReadsShareTheObject)
{
    AppRoot::registerProvider<ProviderFirst>();
    AppRoot::registerProvider<ProviderSecond>();
    ProviderSecond &a = AppRoot::read<ProviderSecond>();
    // The value written through the first reference is read back through the second, so both name
    // one object.
    a.value = 7;
    EXPECT_EQ(g_created, 1);
    EXPECT_FALSE(AppRoot::isCreated<ProviderFirst>()); // never read, never made
    ProviderSecond &b = AppRoot::read<ProviderSecond>();
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(b.value, 7);
    EXPECT_EQ(g_created, 1);
}

TEST_F(RootFixture, ProgrammingErrorsAreRefused)
{
    AppRoot::registerProvider<ProviderFirst>();
    EXPECT_THROW(AppRoot::read<ProviderUnregistered>(), std::logic_error);
    EXPECT_THROW(AppRoot::registerProvider<ProviderFirst>(), std::logic_error);
    // The refused second registration leaves the list as it was, with one name.
    EXPECT_EQ(AppRoot::registeredNames().size(), 1);
}

TEST_F(RootFixture, FactoryRegistration)
{
    // The factory's 42 replaces the default 0, which proves that the read used the factory and not
    // the plain constructor.
    AppRoot::registerProvider<ProviderSecond>([] {
        auto p = std::make_unique<ProviderSecond>();
        p->value = 42;
        return p;
    });
    EXPECT_EQ(AppRoot::read<ProviderSecond>().value, 42);
}

#include "app_root_test.moc"
