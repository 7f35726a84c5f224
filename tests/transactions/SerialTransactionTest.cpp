// Transactions over a serial line: a simulated controller behind a
// pseudo-terminal that LUCOR_SERIAL_DIR maps to its port name.
#include "SimulatedController.h"

#include "model/IRangeValue.h"

using namespace lucor;
using namespace lucor::sim;
using namespace lucor::test;

namespace {

using Lines = QList<QByteArray>;

// Each test runs against one serial simulated controller, started and added to the API's list
// before the test body.
class SerialTransactionTest : public SimulatedControllerTest
{
protected:
    void SetUp() override
    {
        SimulatedControllerTest::SetUp();
        // Links must exist before the serial controller is added, since only controllers added
        // afterwards get them.
        LinkSerialPorts();
        ASSERT_EQ(simulator.AddSerialController(DefaultSerialConfig(0)), 0) << qPrintable(simulator.LastError());
        ASSERT_TRUE(simulator.Start()) << qPrintable(simulator.LastError());
        controller = AddController(0);
    }
    CLuControllerNWLUX* controller = nullptr;
};

TEST_F(SerialTransactionTest, ReadAllThenWrite)
{
    ASSERT_EQ(controller->GetConnectionParam(0), "COM33");
    ASSERT_TRUE(controller->Connect());
    // Discards the lines Connect sent, so the next expectation sees only the transaction's own
    // lines.
    TakeLines(0);

    ASSERT_TRUE(Transact(controller, TRANSACTION_READ_ALL));
    // A transaction is framed by "+" and "-"; the read-all sends RA and RL between them.
    EXPECT_EQ(TakeLines(0), (Lines{"+\r", "RA\r", "RL\r", "-\r"}));
    EXPECT_EQ(controller->GetLightheadCount(), 1);
    EXPECT_EQ(controller->GetTriggerIndex(3), 3);

    controller->GetCurrentOutputParams(0)->SetValue(0.5);
    ASSERT_TRUE(Transact(controller, TRANSACTION_WRITE_PARAMS));
    const Lines lines = TakeLines(0);
    ASSERT_EQ(lines.size(), 22);
    EXPECT_EQ(lines.first(), "+\r");
    // 0.5 set on current output 0 goes out as 500, and the simulator stores it as 500 mA.
    EXPECT_EQ(lines[11], "PC#0#500\r");
    EXPECT_EQ(lines.mid(20), (Lines{"SP\r", "-\r"}));
    EXPECT_EQ(simulator.State(0).currentOutputs[0].currentMa, 500);
    // The write ends with SP before "-", and the simulator counts exactly one store.
    EXPECT_EQ(simulator.State(0).storeCount, 1);

    controller->Disconnect();
    EXPECT_FALSE(controller->IsConnected());
}

} // namespace
