// Per-interface sockets follow the addresses, changed inside the private
// namespace of this program (one veth pair: 10.231.0.1 and 10.231.0.2).
#include "CNetnsChanges.h"
#include "UdpHelpers.h"

#include <gtest/gtest.h>

#include <string>

using namespace lucor;
using namespace lucor::test;

namespace {

class UdpAddressTest : public UdpTest
{
protected:
    // Runs an ip command and, at the end of the test, its undo.
    void Ip(const std::string& command, const std::string& undo)
    {
        ASSERT_TRUE(m_changes.Ip(command, undo)) << command;
    }

    QStringList Sources(qint64* result = nullptr)
    {
        CUdpSocket socket;
        EXPECT_TRUE(socket.bind(0));
        const QMap<QString, QSet<quint16>> sources = BroadcastSources(socket, listener, result);
        for (const QSet<quint16>& ports : sources)
            EXPECT_EQ(ports.size(), 1);
        return sources.keys();
    }

private:
    CNetnsChanges m_changes;
};

} // namespace

TEST_F(UdpAddressTest, TwoAddressesOnOneAdapterGiveTwoSockets)
{
    Ip("addr add 10.231.0.9/24 dev va0", "addr del 10.231.0.9/24 dev va0");
    EXPECT_EQ(Sources(), (QStringList{"10.231.0.1", "10.231.0.2", "10.231.0.9"}));
}

TEST_F(UdpAddressTest, AnAddressOnTwoAdaptersGivesOneSocket)
{
    Ip("addr add 10.231.0.1/32 dev vb0", "addr del 10.231.0.1/32 dev vb0");
    EXPECT_EQ(Sources(), (QStringList{"10.231.0.1", "10.231.0.2"}));
}

TEST_F(UdpAddressTest, WithoutIpv4BesidesLoopbackABroadcastSendsNothing)
{
    Ip("-4 addr flush dev va0", "addr add 10.231.0.1/24 dev va0");
    Ip("-4 addr flush dev vb0", "addr add 10.231.0.2/24 dev vb0");
    qint64 result = -2;
    EXPECT_TRUE(Sources(&result).isEmpty());
    EXPECT_EQ(result, 0);
}
