// The serial port as the program builds it, without assertions: a code
// outside its table keeps what the port had.
#include "SerialFolder.h"

#include "connections/CSerialPort.h"

#include <gtest/gtest.h>

#include <termios.h>

using namespace lucor;
using namespace lucor::test;

using SerialProgramBuildTest = SerialFolderTest;

// Each of the first five codes lies outside the table it is looked up in, so each optional setting
// stays empty and the port keeps its own value; the seventh value is carried over unchanged as the
// write time per byte.
TEST(SerialProgramBuildSettingsTest, UnknownCodesSetNothing)
{
    const SerialLineSettings line = ToSerialLineSettings({18, 4, 5, 3, 7, 0, 10});
    EXPECT_FALSE(line.baudRate.has_value());
    EXPECT_FALSE(line.dataBits.has_value());
    EXPECT_FALSE(line.parity.has_value());
    EXPECT_FALSE(line.stopBits.has_value());
    EXPECT_FALSE(line.flowControl.has_value());
    EXPECT_EQ(line.writeTimeoutPerByte, 10u);
    // A second code of 3 is inside its table and gives 8 data bits, so the lookup itself works.
    EXPECT_EQ(ToSerialLineSettings({0, 3, 0, 0, 0, 0, 0}).dataBits, 8);
}

TEST_F(SerialProgramBuildTest, UnknownCodesKeepThePortsValues)
{
    auto line = Line("ttyACM0");
    termios t;
    tcgetattr(line->SlaveFd(), &t);
    // The slave side gets 4800 baud, odd and mark/space parity, two stop bits and hardware flow
    // control before the port opens, so these survive only if the unknown codes leave them alone.
    cfsetspeed(&t, B4800);
    t.c_cflag |= PARODD | CMSPAR | CSTOPB | CRTSCTS;
    tcsetattr(line->SlaveFd(), TCSANOW, &t);

    CSerialPort port("COM65", {18, 4, 5, 3, 7, 0, 0});
    ASSERT_TRUE(port.Open(0.5));
    const LineState state = ReadLineState(line->SlaveFd());
    EXPECT_EQ(state.speed, 4800u);
    EXPECT_EQ(state.cflag & (PARODD | CMSPAR | CSTOPB | CRTSCTS),
              static_cast<unsigned>(PARODD | CMSPAR | CSTOPB | CRTSCTS));
    // Canonical mode is cleared even so, and "VV\r" is then read back byte for byte.
    EXPECT_EQ(state.lflag & ICANON, 0u);

    line->Send("VV\r");
    EXPECT_EQ(port.ReadAll(), QByteArray("VV\r"));
}
