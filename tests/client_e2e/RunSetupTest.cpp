// What scripts/run starts by default: the simulator program with its
// default controllers (two on the network, one on a pseudo-terminal) and the
// program beside it in the same private namespace, its serial ports taken
// from the simulator's link folder. A new user searches and connects.
#include "ClientTestSupport.h"
#include "PrivateSerialFolder.h"
#include "main/CFindDlg.h"
#include "main/CLucorClient.h"
#include "main/CPhysOutputWidget.h"
#include "main/CTriggerWidget.h"

#include <QDialogButtonBox>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace lucor::test {
namespace {

class RunSetup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(links.IsValid());
        simulator.start(QStringLiteral(LUCOR_SIM_PROGRAM), {"--serial-dir", links.Path()});
        ASSERT_TRUE(simulator.waitForStarted());
        while (!announced.contains("ready\n")) {
            ASSERT_TRUE(simulator.waitForReadyRead(5000)) << simulator.readAllStandardError().toStdString();
            announced += simulator.readAllStandardOutput();
        }
    }
    void TearDown() override
    {
        simulator.terminate();
        EXPECT_TRUE(simulator.waitForFinished(5000));
    }

    CPrivateSerialFolder links;
    QProcess simulator;
    QByteArray announced;
};

TEST_F(RunSetup, FindsAndConnectsTheThreeDefaultControllers)
{
    EXPECT_TRUE(announced.contains("com=COM33")) << announced.toStdString();
    CLucorClient window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The find dialog's first choice, confirmed as it stands.
    OnNextModal([&window](QWidget*) { window.FindDialog()->m_buttonBox->button(QDialogButtonBox::Ok)->click(); });
    QTest::mouseClick(window.m_findButton, Qt::LeftButton);

    QTreeWidget* tree = window.m_controllersTree;
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    QStringList connections;
    for (int row = 0; row < 3; ++row)
        connections << tree->topLevelItem(row)->text(0);
    connections.sort();
    EXPECT_EQ(connections, QStringList({"10.231.0.2", "10.231.1.2", "COM33"}));

    for (int row = 0; row < 3; ++row) {
        QTreeWidgetItem* item = tree->topLevelItem(row);
        SCOPED_TRACE(item->text(0).toStdString());
        tree->setCurrentItem(item);
        ASSERT_TRUE(window.m_connectButton->isEnabled());
        QTest::mouseClick(window.m_connectButton, Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return !window.m_progressBar->isVisible(); }, 5000));
        EXPECT_EQ(item->toolTip(0), "Connected");
        EXPECT_EQ(window.m_typeLabel->text(), "VANT-NWLU4");
        EXPECT_EQ(window.m_modeCB->currentText(), "Off");
        EXPECT_EQ(window.TriggerPanel()->Rows().size(), 4u);
        EXPECT_TRUE(window.m_readButton->isEnabled());

        // An edit sent reaches the device and comes back with the read-back.
        QSpinBox* current = window.PhysOutputPanel()->ChannelRows().at(0).currentSpin;
        current->setValue(500 + row);
        AnswerNextMessageBox(QMessageBox::Yes);
        QTest::mouseClick(window.m_sendButton, Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return !window.m_progressBar->isVisible(); }, 5000));
        current->setValue(0);
        window.OnReadController();
        ASSERT_TRUE(WaitUntil([&] { return !window.m_progressBar->isVisible(); }, 5000));
        EXPECT_EQ(current->value(), 500 + row);
    }
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(tree->topLevelItem(row)->toolTip(0), "Connected") << row;
}

} // namespace
} // namespace lucor::test
