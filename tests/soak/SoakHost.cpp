// A host that works many controllers for a number of rounds through the
// exported functions: search, connect, read-all, write, disconnect. The
// transactions of a round run on every controller at once, as the worker's
// timer steps them side by side. Prints what it did and its resident
// memory at the start, after the first round and at the end (the first
// round sets up what the library keeps for its life), and after each round
// also the heap in use.
//   soak_host CONTROLLERS ROUNDS [--search-while-connected]
#include <lucor/LucorSDK.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// What the allocator hands out now, its own free lists apart.
long HeapInUseKiB()
{
    return static_cast<long>(mallinfo2().uordblks / 1024);
}

struct Totals
{
    long transactions = 0;
    long failures = 0;
    // Every controller object a search listed: a search drops a controller
    // that is not connected and lists the device again with the same object.
    std::set<lucor_ILuController*> objects;
};

// Begins the transaction on every controller, then waits for each.
void TransactAll(const std::vector<lucor_ILuController*>& controllers, int type, Totals& totals)
{
    std::vector<bool> begun;
    for (lucor_ILuController* c : controllers)
        begun.push_back(lucor_ILuController_BeginTransaction(c, type));
    for (size_t i = 0; i < controllers.size(); ++i) {
        ++totals.transactions;
        if (!begun[i] || !lucor_ILuController_WaitForTransaction(controllers[i]))
            ++totals.failures;
    }
}

// The listed controllers after a search.
std::vector<lucor_ILuController*> Search(lucor_ILucorAPI* api, int expected, int round, Totals& totals)
{
    if (!lucor_ILucorAPI_FindControllers(api, LUCOR_CONNECTION_NETWORK, "NWLUX"))
        ++totals.failures;
    lucor_ILuController** list = nullptr;
    unsigned count = 0;
    lucor_ILucorAPI_GetAllControllers(api, &list, &count);
    if (int(count) != expected) {
        std::fprintf(stderr, "round %d: %u controllers found, %d expected\n", round, count, expected);
        ++totals.failures;
    }
    const std::vector<lucor_ILuController*> listed(list, list + count);
    totals.objects.insert(listed.begin(), listed.end());
    return listed;
}

// One round: search, connect, read-all, write, disconnect. Searching while
// connected (the search then comes after the write) keeps the listed
// objects in the list.
void Round(lucor_ILucorAPI* api, int expected, int round, bool searchWhileConnected, Totals& totals)
{
    static std::vector<lucor_ILuController*> listed;
    if (!searchWhileConnected || round == 0)
        listed = Search(api, expected, round, totals);
    std::vector<lucor_ILuController*> connected;
    for (lucor_ILuController* c : listed) {
        if (lucor_ILuController_Connect(c))
            connected.push_back(c);
        else
            ++totals.failures;
    }
    TransactAll(connected, LUCOR_TRANSACTION_READ_ALL, totals);
    for (lucor_ILuController* c : connected) {
        lucor_ILuPhysOutput* output = lucor_ILuController_GetPhysOutput(c);
        lucor_IRangeValue_SetValue(lucor_ILuPhysOutput_GetCurrentOutputParams(output, 0), 0.01 * (1 + round % 10));
    }
    TransactAll(connected, LUCOR_TRANSACTION_WRITE_PARAMS, totals);
    if (searchWhileConnected)
        listed = Search(api, expected, round, totals);
    for (lucor_ILuController* c : connected) {
        lucor_ILuController_Disconnect(c);
        if (lucor_ILuController_IsConnected(c))
            ++totals.failures;
    }
}

} // namespace

int main(int argc, char** argv)
{
    const bool searchWhileConnected = argc == 4 && std::string(argv[3]) == "--search-while-connected";
    if (argc != 3 && !searchWhileConnected) {
        std::fprintf(stderr, "usage: soak_host CONTROLLERS ROUNDS [--search-while-connected]\n");
        return 2;
    }
    const int controllers = std::atoi(argv[1]);
    const int rounds = std::atoi(argv[2]);
    const long start = ResidentKiB();
    lucor_InitLucorAPI();
    lucor_ILucorAPI* api = lucor_GetLucorAPI();
    Totals totals;
    long afterFirst = 0;
    for (int round = 0; round < rounds; ++round) {
        Round(api, controllers, round, searchWhileConnected, totals);
        if (round == 0)
            afterFirst = ResidentKiB();
        std::printf("round %d: %ld transactions, %ld failures, %ld KiB resident, %ld KiB heap in use\n", round + 1,
                    totals.transactions, totals.failures, ResidentKiB(), HeapInUseKiB());
        std::fflush(stdout);
    }
    const long end = ResidentKiB();
    lucor_ExitLucorAPI();
    std::printf("rounds: %d\ncontrollers: %d\ntransactions: %ld\nfailures: %ld\ncontroller objects listed: %zu\n",
                rounds, controllers, totals.transactions, totals.failures, totals.objects.size());
    std::printf("resident KiB: start %ld, after round 1 %ld, end %ld (growth after round 1: %ld)\n", start, afterFirst,
                end, end - afterFirst);
    return totals.failures == 0 ? 0 : 1;
}
