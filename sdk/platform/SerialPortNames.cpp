#include "platform/SerialPortNames.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdlib>
#include <fstream>

namespace lucor {

namespace {

constexpr int NODES_PER_FAMILY = 32;

struct NodeFamily
{
    int firstPort;
    const char* prefix;
};

constexpr NodeFamily NODE_FAMILIES[] = {{1, "ttyS"}, {33, "ttyUSB"}, {65, "ttyACM"}};

// The number of "COM<n>" written without sign or leading zero, else 0, so
// that no other text can reach a path.
int PortNumber(const std::string& portName)
{
    if (portName.size() < 4 || portName.size() > 6 || portName.compare(0, 3, "COM") != 0 || portName[3] == '0')
        return 0;
    int number = 0;
    for (size_t i = 3; i < portName.size(); ++i) {
        if (portName[i] < '0' || portName[i] > '9')
            return 0;
        number = number * 10 + (portName[i] - '0');
    }
    return number <= LAST_SERIAL_PORT_NUMBER ? number : 0;
}

std::string NodeFolder()
{
    const char* folder = std::getenv("LUCOR_SERIAL_DIR");
    return folder && *folder ? folder : "/dev";
}

} // namespace

std::string SerialPortNode(const std::string& portName)
{
    const int number = PortNumber(portName);
    for (const NodeFamily& family : NODE_FAMILIES) {
        if (number >= family.firstPort && number < family.firstPort + NODES_PER_FAMILY)
            return NodeFolder() + "/" + family.prefix + std::to_string(number - family.firstPort);
    }
    return {};
}

bool SerialNodePresent(const std::string& node, const std::string& sysCharRoot)
{
    struct stat status;
    if (node.empty() || stat(node.c_str(), &status) != 0 || !S_ISCHR(status.st_mode))
        return false;
    // Serial-core ports are listed with their UART type; 0 means none is
    // fitted. Other lines (USB, pseudo-terminals) have no such entry.
    std::ifstream type(sysCharRoot + "/" + std::to_string(major(status.st_rdev)) + ":" +
                       std::to_string(minor(status.st_rdev)) + "/type");
    int value = -1;
    return !(type >> value) || value != 0;
}

} // namespace lucor
