// Whether a network controller counts as reachable follows the addresses of
// the host, here those of the private namespace (lo 127.0.0.1/8, va0
// 10.231.0.1/24, vb0 10.231.0.2/24), changed by the tests and put back.
#include "CNetnsChanges.h"
#include "ControllerSamples.h"

#include <QNetworkInterface>

#include <gtest/gtest.h>

#include <string>

using namespace lucor;
using namespace lucor::test;

namespace {

// The three devices of the namespace. SetUp switches IPv6 off on each one so that only the IPv4
// networks decide reachability.
const char* const kDevices[] = {"lo", "va0", "vb0"};

bool HasIpv6Address()
{
    // Returns true at the first IPv6 address found on any interface, including link-local ones. It
    // returns false only when no interface has any IPv6 address at all.
    for (const QNetworkInterface& networkInterface : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry& entry : networkInterface.addressEntries())
            if (entry.ip().protocol() == QAbstractSocket::IPv6Protocol)
                return true;
    return false;
}

class Reachability : public ::testing::Test
{
protected:
    // Every IPv6 address matches every controller: without them only the
    // IPv4 networks decide.
    void SetUp() override
    {
        for (const char* device : kDevices) {
            // Builds the per-device flag path, for example
            // /proc/sys/net/ipv6/conf/va0/disable_ipv6.
            const std::string flag = std::string("/proc/sys/net/ipv6/conf/") + device + "/disable_ipv6";
            // Each Run call pairs the command with the command that sets the flag back to 0, which
            // puts the namespace back as the header comment describes.
            ASSERT_TRUE(changes.Run("echo 1 > " + flag, "echo 0 > " + flag)) << flag;
        }
        // If any IPv6 address survived, every controller below would count as reachable and the
        // negative expectations would fail.
        ASSERT_FALSE(HasIpv6Address());
    }

    // The controller's own mask is always 255.255.255.0. Whether the address is reachable depends
    // on the host's networks: test 60 shows the loopback's /8 mask decides for 127.0.0.9.
    bool Reachable(const std::string& address)
    {
        controller.SetConnection(CONNECTION_NETWORK, {address, "255.255.255.0"});
        return controller.IsConnectable();
    }

    CNetnsChanges changes;
    CBaseController controller{&IdleApi(), nullptr};
};

} // namespace

TEST_F(Reachability, AControllerOnANetworkOfTheHostIsReachable)
{
    EXPECT_TRUE(Reachable("10.231.0.77"));
    EXPECT_TRUE(Reachable("10.231.0.2"));
    EXPECT_TRUE(Reachable("127.0.0.9")) << "by the loopback's mask 255.0.0.0";
    EXPECT_FALSE(Reachable("10.231.1.5"));
    EXPECT_FALSE(Reachable("10.232.0.1"));
    EXPECT_FALSE(Reachable("192.168.0.20"));
}

TEST_F(Reachability, FollowsTheAddressesAsTheyChange)
{
    EXPECT_FALSE(Reachable("10.77.200.3"));
    ASSERT_TRUE(changes.Ip("addr add 10.77.0.1/16 dev va0", "addr del 10.77.0.1/16 dev va0"));
    EXPECT_TRUE(Reachable("10.77.200.3"));
    EXPECT_FALSE(Reachable("10.78.0.3"));
}

TEST_F(Reachability, AnIpv6AddressMatchesEveryController)
{
    // Enables IPv6 on va0 alone. The nodad option makes the address usable at once, without
    // duplicate address detection.
    ASSERT_TRUE(changes.Run("echo 0 > /proc/sys/net/ipv6/conf/va0/disable_ipv6",
                            "echo 1 > /proc/sys/net/ipv6/conf/va0/disable_ipv6"));
    ASSERT_TRUE(changes.Ip("-6 addr add fd00:231::1/64 dev va0 nodad", "-6 addr del fd00:231::1/64 dev va0"));
    ASSERT_TRUE(HasIpv6Address());
    // Neither address is on any IPv4 network of the host, yet both count as reachable once an IPv6
    // address exists.
    EXPECT_TRUE(Reachable("10.232.0.1"));
    EXPECT_TRUE(Reachable("192.168.0.20"));
}
