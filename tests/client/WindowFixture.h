#pragma once

#include "CFakeController.h"
#include "ClientTestSupport.h"
#include "FitChecks.h"
#include "main/CLucorClient.h"
#include "main/CPhysOutputWidget.h"
#include "main/CTriggerWidget.h"

#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace lucor::test {

// A controller of the network model as a device would describe itself:
// two trigger inputs, four channels, one voltage output.
inline void DescribeNetworkController(FakeControllerState& s)
{
    s.connected = true;
    s.runningMode = 2;
    s.triggers.resize(2);
    for (FakeTriggerInput& t : s.triggers) {
        t.delay = Range(1e-6, 0.01, 100e-6);
        t.onTime = Range(1e-6, 0.005, 100e-6);
        t.offTime = Range(50e-6, 1.0, 800e-6);
    }
    s.channels.resize(4);
    for (FakeChannel& c : s.channels)
        c.current = Range(0, 1.5, 0.5);
    s.voltages.resize(1);
    s.voltages[0].voltage = Range(12, 48, 24);
}

// The main window with stand-in controllers listed in it.
class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<CLucorClient>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override { window.reset(); }

    FakeControllerState& AddController()
    {
        fakes.emplace_back();
        return fakes.back().State();
    }
    // Lists every added controller, in order.
    void ListAll()
    {
        std::vector<ILuController> controllers;
        for (const CFakeController& fake : fakes)
            controllers.push_back(HandleOf(fake));
        window->ListControllers(controllers);
        window->UpdateControllerActions();
    }
    void Select(int row) { window->m_controllersTree->setCurrentItem(window->m_controllersTree->topLevelItem(row)); }
    // One described controller, adjusted, listed and selected.
    FakeControllerState& ShowOne(const std::function<void(FakeControllerState&)>& adjust = nullptr)
    {
        FakeControllerState& s = AddController();
        DescribeNetworkController(s);
        if (adjust)
            adjust(s);
        ListAll();
        Select(0);
        return s;
    }
    bool Polling() const { return window->m_progressBar->isVisible(); }

    CTriggerWidget* Trigger() const { return window->TriggerPanel(); }
    CPhysOutputWidget* Outputs() const { return window->PhysOutputPanel(); }

    std::deque<CFakeController> fakes; // outlive the window
    std::unique_ptr<CLucorClient> window;
};

// The same, the window built in the program's own style.
class WindowInProgramStyleTest : public WindowTest
{
protected:
    CProgramStyleScope style; // made before SetUp builds the window
};

} // namespace lucor::test
