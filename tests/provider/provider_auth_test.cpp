#include "provider/provider_auth.h"

#include <gtest/gtest.h>

TEST(ProviderAuth, OnlyVisitorMeansTheOneRoleIsVisitor)
{
    struct Case {
        QStringList roles;
        bool onlyVisitor;
    };
    const std::vector<Case> cases = {
        {{QStringLiteral("ROLE_VISITOR")}, true},
        {{QStringLiteral("ROLE_VISITOR"), QStringLiteral("ROLE_ADMIN")}, false},
        {{QStringLiteral("ROLE_CONTRIBUTOR")}, false},
        {{}, false},
    };
    ProviderAuth auth;
    EXPECT_TRUE(auth.isOnlyVisitor()) << "a fresh session is a visitor's";
    EXPECT_FALSE(auth.contributors().has_value());
    for (const Case &c : cases) {
        auth.setRole(c.roles);
        EXPECT_EQ(auth.isOnlyVisitor(), c.onlyVisitor) << c.roles.join(u',').toStdString();
    }
}
