#pragma once

// The main window against the controller simulator, end to end: network
// controllers on the veth ends of the private namespace, serial ones on
// pseudo-terminals linked into a folder of the test's own, the only folder in
// which the library looks for serial ports.
#include "ClientTestSupport.h"
#include "PrivateSerialFolder.h"
#include "main/CLucorClient.h"
#include "main/CPhysOutputWidget.h"
#include "main/CTriggerWidget.h"
#include "simulator/CSimulator.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace lucor::test {

// Lines as texts, for readable comparisons.
std::vector<std::string> Texts(const QList<QByteArray>& lines);

// A simulated controller without lighthead: the library's parameter check
// then applies the controller's own limits only.
sim::ControllerConfig WithoutLighthead(sim::ControllerConfig config);

class SimulatedWindowTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    int AddNetwork(const sim::ControllerConfig& config);
    int AddSerial(const sim::ControllerConfig& config);
    // Starts the simulator, then the window, which starts the library.
    void Start();
    // One network controller of this configuration, its state adjusted,
    // found and connected; the lines of all that are taken.
    int StartConnected(const sim::ControllerConfig& config,
                       const std::function<void(sim::ControllerState&)>& adjust = nullptr);

    // A search from the Find button with these choices confirmed in the
    // find dialog.
    void Find(bool ethernet = true, bool rs232 = true, bool modelFilter = true);
    // For a test whose subject is not the search: Find, again if need be (see
    // SearchAgain.h), until every simulated controller of the kinds searched
    // is listed.
    void FindAll(bool ethernet = true, bool rs232 = true);
    // The list row of a simulated controller (by its address or port name),
    // or -1 when it is not listed.
    int RowOf(int index) const;
    ILuController ControllerOf(int index) const;
    // The listed rows' connection and model, for failure messages.
    std::string ListedText() const;
    void Select(int index);
    // Selects it, connects it and waits for the read that follows.
    void Connect(int index);
    // Read, or Send answered Yes, of the selected controller, to their end.
    void Read();
    void Send();

    // Picks this path in the next file dialog.
    static void ChooseNextFile(const QString& path);

    bool Polling() const { return window->m_progressBar->isVisible(); }
    bool WaitForIdle(int timeoutMs = 5000) const;
    // The lines a controller received since the last call for it.
    std::vector<std::string> TakeLines(int index);
    const TriggerRow& TriggerRowAt(int input) const { return window->TriggerPanel()->Rows().at(input); }

    // No search of a test may reach the machine's own serial ports.
    CPrivateSerialFolder links;
    sim::CSimulator simulator;
    std::unique_ptr<CLucorClient> window;

private:
    std::map<int, int> m_linesTaken;
};

} // namespace lucor::test
