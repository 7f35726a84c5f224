// Parameter files and lighthead definition files written and read, against
// a bare pass over the same bytes in memory.
#include "MemoryPass.h"

#include "ControllerSamples.h"

#include "files/CDIDLightheadXMLReader.h"
#include "files/CDIDLightheadXMLWriter.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

namespace lucor::bench {

namespace {

using namespace lucor::test;

struct Folder
{
    QTemporaryDir dir;
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void BM_ParamsFileWrite(benchmark::State& state)
{
    Folder folder;
    const std::string path = folder.Path("bench.lucor_par").toStdString();
    auto controller = MakeNetworkController();
    for (auto _ : state) {
        if (!controller->SaveParamsToFile(path)) {
            state.SkipWithError("the parameter file was not written");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParamsFileWrite)->UseRealTime();

void BM_ParamsFileRead(benchmark::State& state)
{
    Folder folder;
    const std::string path = folder.Path("bench.lucor_par").toStdString();
    auto controller = MakeNetworkController();
    controller->SaveParamsToFile(path);
    for (auto _ : state) {
        if (!controller->LoadParamsFromFile(path)) {
            state.SkipWithError("the parameter file was not read");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParamsFileRead)->UseRealTime();

void BM_ParamsFileFromMemory(benchmark::State& state)
{
    Folder folder;
    const std::string path = folder.Path("bench.lucor_par").toStdString();
    MakeNetworkController()->SaveParamsToFile(path);
    const QByteArray bytes = FileBytes(QString::fromStdString(path));
    for (auto _ : state)
        benchmark::DoNotOptimize(PassOverLines(bytes, '\n'));
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(std::to_string(bytes.size()) + " bytes");
}
BENCHMARK(BM_ParamsFileFromMemory);

bool WriteDefinition(const CDIDLightheadFormat& format, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    CDIDLightheadXMLWriter writer(&format);
    return writer.Write(&file);
}

void BM_DefinitionFileWrite(benchmark::State& state)
{
    Folder folder;
    const QString path = folder.Path("bench.lucor_did");
    const CDIDLightheadFormat format = SampleLighthead();
    for (auto _ : state) {
        if (!WriteDefinition(format, path)) {
            state.SkipWithError("the definition file was not written");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DefinitionFileWrite)->UseRealTime();

void BM_DefinitionFileRead(benchmark::State& state)
{
    Folder folder;
    const QString path = folder.Path("bench.lucor_did");
    WriteDefinition(SampleLighthead(), path);
    for (auto _ : state) {
        CDIDLightheadFormat format;
        QFile file(path);
        CDIDLightheadXMLReader reader(&format);
        if (!file.open(QIODevice::ReadOnly) || !reader.Read(&file)) {
            state.SkipWithError("the definition file was not read");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DefinitionFileRead)->UseRealTime();

void BM_DefinitionFileFromMemory(benchmark::State& state)
{
    Folder folder;
    const QString path = folder.Path("bench.lucor_did");
    WriteDefinition(SampleLighthead(), path);
    const QByteArray bytes = FileBytes(path);
    for (auto _ : state)
        benchmark::DoNotOptimize(PassOverLines(bytes, '\n'));
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(std::to_string(bytes.size()) + " bytes");
}
BENCHMARK(BM_DefinitionFileFromMemory);

} // namespace

} // namespace lucor::bench
