#pragma once

// A folder of device nodes that LUCOR_SERIAL_DIR points the serial layer at
// for one test, so that no real port of the machine is touched.
#include "PrivateSerialFolder.h"
#include "PtyPair.h"

#include <gtest/gtest.h>

#include <memory>

namespace lucor::test {

class SerialFolderTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(folder.IsValid()); }

    // A pseudo-terminal linked as folder/nodeName.
    std::unique_ptr<CPtyPair> Line(const QString& nodeName)
    {
        auto pair = std::make_unique<CPtyPair>(folder.Path(), nodeName);
        EXPECT_TRUE(pair->IsValid());
        return pair;
    }

    CPrivateSerialFolder folder;
};

} // namespace lucor::test
