// The host benchmarks: the library seen through its exported functions, as
// a host program links it, against simulated controllers. Sends to devices,
// so it runs only inside tools/scripts/netns-run (scripts/bench does that).
#include "CBenchWorld.h"

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    lucor::bench::EndWorld();
    benchmark::Shutdown();
    return 0;
}
