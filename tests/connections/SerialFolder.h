#pragma once

// A folder of device nodes that LUCOR_SERIAL_DIR points the serial layer at
// for one test, so that no real port of the machine is touched.
#include "PtyPair.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace lucor::test {

class SerialFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        qputenv("LUCOR_SERIAL_DIR", folder.path().toLocal8Bit());
    }
    void TearDown() override { qunsetenv("LUCOR_SERIAL_DIR"); }

    // A pseudo-terminal linked as folder/nodeName.
    std::unique_ptr<CPtyPair> Line(const QString& nodeName)
    {
        auto pair = std::make_unique<CPtyPair>(folder.path(), nodeName);
        EXPECT_TRUE(pair->IsValid());
        return pair;
    }

    QTemporaryDir folder;
};

} // namespace lucor::test
