// Parameter files and lighthead definition files written and read, each in
// turns with a bare pass over the same bytes in memory.
#include "Interleave.h"
#include "MemoryPass.h"

#include "ControllerSamples.h"

#include "files/CDIDLightheadXMLReader.h"
#include "files/CDIDLightheadXMLWriter.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <string>

namespace lucor::bench {

namespace {

using namespace lucor::test;

// Owns a temporary folder that QTemporaryDir removes with its contents when the Folder goes out of
// scope, so each benchmark's file lasts only as long as that benchmark function.
struct Folder
{
    QTemporaryDir dir;
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

// The whole file, or an empty array when it cannot be opened; the reference pass then has no lines
// to copy.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Files in one turn, and passes over their bytes in the reference's.
constexpr int FILES = 5;
constexpr int PASSES = 2000;

// The file operation in turns with passes over the file's bytes.
void FileBench(benchmark::State& state, const QString& path, const std::function<bool()>& operation)
{
    // Read once, before any turn, from the file the setup left, so the reference passes over as
    // many bytes as the file operation handles.
    const QByteArray bytes = FileBytes(path);
    RunInTurns(
        state, [&](int count) { return TimeRuns(count, operation); }, FILES,
        [&](int count) {
            return TimeRuns(count, [&] {
                benchmark::DoNotOptimize(PassOverLines(bytes, '\n'));
                return true;
            });
        },
        PASSES);
    state.counters["items"] = 1;
    // The label gives the size of that pre-read copy, e.g. "1234 bytes".
    state.SetLabel(std::to_string(bytes.size()) + " bytes");
}

void BM_ParamsFileWriteToMemory(benchmark::State& state)
{
    Folder folder;
    const std::string path = folder.Path("bench.lucor_par").toStdString();
    auto controller = MakeNetworkController();
    // Written once before timing so that FileBytes finds the file; every run then overwrites the
    // same path.
    controller->SaveParamsToFile(path);
    FileBench(state, QString::fromStdString(path), [&] { return controller->SaveParamsToFile(path); });
}
BENCHMARK(BM_ParamsFileWriteToMemory)->UseManualTime();

void BM_ParamsFileReadToMemory(benchmark::State& state)
{
    Folder folder;
    const std::string path = folder.Path("bench.lucor_par").toStdString();
    auto controller = MakeNetworkController();
    controller->SaveParamsToFile(path);
    // Each load reads the one file saved above into the same controller.
    FileBench(state, QString::fromStdString(path), [&] { return controller->LoadParamsFromFile(path); });
}
BENCHMARK(BM_ParamsFileReadToMemory)->UseManualTime();

// False when the file cannot be opened for writing; otherwise the writer's own result.
bool WriteDefinition(const CDIDLightheadFormat& format, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    CDIDLightheadXMLWriter writer(&format);
    return writer.Write(&file);
}

void BM_DefinitionFileWriteToMemory(benchmark::State& state)
{
    Folder folder;
    const QString path = folder.Path("bench.lucor_did");
    const CDIDLightheadFormat format = SampleLighthead();
    WriteDefinition(format, path);
    FileBench(state, path, [&] { return WriteDefinition(format, path); });
}
BENCHMARK(BM_DefinitionFileWriteToMemory)->UseManualTime();

void BM_DefinitionFileReadToMemory(benchmark::State& state)
{
    Folder folder;
    const QString path = folder.Path("bench.lucor_did");
    WriteDefinition(SampleLighthead(), path);
    FileBench(state, path, [&] {
        // A fresh format and reader in each run, so every read starts from an empty format; &&
        // skips the read when the open fails, and the file closes when the lambda returns.
        CDIDLightheadFormat format;
        QFile file(path);
        CDIDLightheadXMLReader reader(&format);
        return file.open(QIODevice::ReadOnly) && reader.Read(&file);
    });
}
BENCHMARK(BM_DefinitionFileReadToMemory)->UseManualTime();

} // namespace

} // namespace lucor::bench
