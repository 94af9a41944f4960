#pragma once

// The overview reply reader's tests, in the main suite and in the heap-measuring one: a
// reply of one division, padded as a test wants, and a box that a reply is stored in and
// read back from as the next start without the service reads it.
#include "../api/api_test_support.h"
#include "provider/overview_document.h"
#include "provider/provider_overview_map.h"
#include "service/hive_database.h"

#include <gtest/gtest.h>
#include <string>

inline const std::string oneDivision = R"({"name": "A", "parties": [{"name": "P.BNP", "percentage": 4}]})";

// A reply of one division with `pad` under a key no reader takes.
inline std::string padded(const std::string &pad)
{
    return R"({"divisions": [)" + oneDivision + R"(], "padding": )" + pad + "}";
}

class OverviewDocumentTest : public ApiTest
{
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        HiveDatabase::initialize();
    }
    void TearDown() override
    {
        HiveDatabase::closeForTests();
        ApiTest::TearDown();
    }

    // Keeps the reply's stored form as a good download does, then reads it back as the
    // next start without the service does: from the box file, opened again.
    OverviewDocument storeAndReadBack(const OverviewDocument &online)
    {
        EXPECT_TRUE(online.stored);
        HiveDatabase::set(*online.stored);
        HiveDatabase::closeForTests();
        HiveDatabase::initialize();
        return OverviewDocument::fromStored(HiveDatabase::getValue(ProviderOverviewMap::treeKey));
    }
};
