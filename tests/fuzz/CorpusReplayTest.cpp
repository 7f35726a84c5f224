// Every fuzz target over its corpus, in every build: what a fuzzer once
// found stays fixed, also where no fuzzer is built.
#include "FuzzTarget.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace lucor::fuzz;

namespace {

// The test is parameterised by target name, giving one test per registered target.
class CorpusReplayTest : public ::testing::TestWithParam<std::string>
{
};

TEST_P(CorpusReplayTest, EveryInputPasses)
{
    // Each target reads its inputs from its own subdirectory, named after it, under the
    // LUCOR_FUZZ_CORPUS directory.
    const QDir corpus(QString(LUCOR_FUZZ_CORPUS) + "/" + QString::fromStdString(GetParam()));
    const QStringList files = corpus.entryList(QDir::Files, QDir::Name);
    // A missing or empty directory fails the test, so a target is never passed without any input.
    ASSERT_FALSE(files.isEmpty()) << "no corpus in " << qPrintable(corpus.path());
    const TargetFunction target = Targets().at(GetParam());
    for (const QString& name : files) {
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(name);
        const QByteArray bytes = file.readAll();
        SCOPED_TRACE(qPrintable(name));
        // A broken invariant aborts the whole process through CheckFailed instead of being
        // recorded as a gtest failure.
        target(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
    }
}

// The names come from the std::map in sorted order and also serve as the generated test names.
std::vector<std::string> TargetNames()
{
    std::vector<std::string> names;
    for (const auto& entry : Targets())
        names.push_back(entry.first);
    return names;
}

INSTANTIATE_TEST_SUITE_P(Fuzz, CorpusReplayTest, ::testing::ValuesIn(TargetNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
