// A reply of any bytes to a group datagram, as the broadcast lists it.
#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "ControllerSamples.h"

#include "api/GroupBroadcastReply.h"

using namespace lucor;
using namespace lucor::fuzz;

LUCOR_FUZZ_TARGET(GroupBroadcastReply)
{
    const QByteArray datagram = Bytes(data, size);
    constexpr int kBodyBytes = 72;
    const std::string row = FormatGroupBroadcastReply(test::IdleApi(), datagram, kBodyBytes);
    // Listed rows carry the three column gaps, and the address column its
    // 16 characters at least.
    if (!row.empty())
        LUCOR_FUZZ_CHECK(row.size() >= 3 * 3 + 16 + 11);
}
