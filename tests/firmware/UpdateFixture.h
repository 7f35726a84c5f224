#pragma once

// The updater pointed at one simulated controller, and the lines it logs.
#include "tools/CFirmwareUpdater.h"

#include "connections/CoreApplication.h"
#include "simulator/CSimulator.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace lucor::test {

// Program bytes that hold every byte value.
inline QByteArray Program(int size)
{
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes += char((i * 101 + 7) & 0xFF);
    return bytes;
}

class UpdateFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureCoreApplication();
        updater = std::make_unique<CFirmwareUpdater>([this](const QString& line) { log << line; });
    }

    // The application commands that leave the controller in its bootloader.
    void EnterBootloader()
    {
        ASSERT_TRUE(updater->EraseControllerEeprom());
        ASSERT_TRUE(updater->ResetApplication());
        ASSERT_TRUE(simulator.Bootloader(0).active);
    }

    void SetFaults(const std::function<void(sim::ControllerFaults&)>& change)
    {
        sim::ControllerFaults faults;
        change(faults);
        simulator.SetFaults(0, faults);
    }

    void SetImageSize(int size)
    {
        sim::ControllerConfig config = simulator.Config(0);
        config.bootloaderImageSize = size;
        simulator.SetConfig(0, config);
    }

    QStringList log;
    sim::CSimulator simulator;
    std::unique_ptr<CFirmwareUpdater> updater;
    const QByteArray program = Program(1000);
};

} // namespace lucor::test
