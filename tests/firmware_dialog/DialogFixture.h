#pragma once

// The firmware dialog of the main window's selected controller, a stand-in
// controller that records the library's side of an update, and programming
// files written for it.

#include "CRecordingController.h"
#include "FirmwareSamples.h"
#include "client/ClientTestSupport.h"
#include "main/CLucorClient.h"
#include "tools/CFirmwareFile.h"
#include "tools/CFirmwareUpdateDlg.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace lucor::test {

const char kCompatible[] = "Programming file is compatible with selected device... Programming is enabled... PASSED";
const char kNotCompatible[] =
    "Programming file is NOT compatible with selected device... Programming is disabled... FAILED";

class DialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        FakeControllerState& s = controller.State();
        s.connected = true;
        s.runningMode = 1;
        s.connectionParams = {"10.231.0.2", "255.255.255.0", "PERSISTENT"};
        window = std::make_unique<CLucorClient>();
        window->ListControllers({Controller()});
        window->m_controllersTree->setCurrentItem(window->m_controllersTree->topLevelItem(0));
        window->UpdateControllerActions();
    }
    void TearDown() override
    {
        dialog.reset();
        window.reset();
    }

    ILuController Controller() const { return ILuController(controller.Handle()); }

    // A new dialog, as the main window opens it for its selected controller.
    CFirmwareUpdateDlg& OpenDialog()
    {
        dialog.reset();
        dialog = std::make_unique<CFirmwareUpdateDlg>(window.get());
        dialog->SetController(window->SelectedController());
        return *dialog;
    }

    QString Write(const QByteArray& bytes, const QString& name = "update.fw_update")
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }

    // Checks the file through the form; true when upload became possible.
    bool Check(const QString& path)
    {
        dialog->m_fileNameEdit->setText(path);
        dialog->m_checkFirmwareButton->click();
        return dialog->m_updateFirmwareButton->isEnabled();
    }

    QStringList Log() const { return dialog->m_statusBox->toPlainText().split('\n'); }

    QTemporaryDir dir;
    CRecordingController controller; // outlives the window
    std::unique_ptr<CLucorClient> window;
    std::unique_ptr<CFirmwareUpdateDlg> dialog;
};

} // namespace lucor::test
