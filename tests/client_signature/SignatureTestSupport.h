#pragma once

#include "../model/ModelSamples.h"
#include "CFakeEepromController.h"
#include "ModalResponder.h"
#include "main/LucorHandles.h"
#include "model/CDIDLightheadFormat.h"
#include "tools/CCircuitWidget.h"
#include "tools/CDidDlg.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace lucor::test {

// The circuit whose encoding is known byte for byte (see RedCircuitPage).
inline CLightheadLEDData RedCircuit()
{
    CLightheadLEDData c = SampleCircuit();
    c.description = "RED";
    c.user_data = 0x1234;
    c.first_channel = 0;
    c.joined_channel_count = 1;
    c.led_type_id = 7;
    c.led_wavelength = 63;
    c.led_max_on_time = 0.5;
    return c;
}

inline QByteArray RedCircuitPage()
{
    return QByteArray::fromHex("01 04 02 00 1E 0F A0 00 4F 0E 38 C3 50 00 00 BE "
                               "01 90 00 07 3F 12 34 52 45 44 00 00 00 00 00 D6");
}

inline CDIDLightheadFormat Description(int circuits)
{
    CDIDLightheadFormat d;
    d.vendor = "Norvake";
    d.model = "RL-100";
    d.serial_number = "SN42";
    for (int k = 0; k < circuits; ++k) {
        CLightheadLEDData c = RedCircuit();
        c.description = "C" + std::to_string(k + 1);
        c.user_data = static_cast<std::uint16_t>(k);
        d.circuits.push_back(c);
    }
    return d;
}

// A lighthead of family 0x23 with its own ROM ID holding the description.
inline CEepromSignature ImageOf(CDIDLightheadFormat description)
{
    CEepromSignature image;
    image.SetId(QByteArray::fromHex("2301020304050607"));
    for (int i = 0; i < image.GetPagesCount(); ++i)
        image.SetPage(i, QByteArray(EEPROM_PAGE_SIZE, '\0'));
    description.WriteToSignature(image);
    return image;
}

// The bytes of one row of the raw table.
inline QByteArray RawRow(const CDidDlg& dialog, int row)
{
    QByteArray bytes;
    for (int column = 0; column < dialog.m_dataTable->columnCount(); ++column) {
        const QTableWidgetItem* cell = dialog.m_dataTable->item(row, column);
        bytes.append(static_cast<char>(cell ? cell->text().toUInt(nullptr, 16) : 0));
    }
    return bytes;
}

// The editor on a stand-in controller whose lighthead holds a description.
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override { dialog = std::make_unique<CDidDlg>(); }
    void TearDown() override { dialog.reset(); }

    // The controller's signature and its lighthead both hold the description.
    void Holds(const CDIDLightheadFormat& description)
    {
        Eeprom().lighthead = ImageOf(description);
        Eeprom().signature = Eeprom().lighthead;
    }
    void Open()
    {
        dialog->SetController(ILuController(fake.Handle()));
        dialog->show();
    }
    // Presses Write EEPROM and answers the question; the texts of the
    // question and of a report after it are kept.
    void Write(QMessageBox::StandardButton answer = QMessageBox::Yes)
    {
        CModalResponder responder({Press(answer, &question), Press(QMessageBox::Ok, &report)});
        dialog->m_writeButton->click();
        unexpectedBoxes = responder.Unexpected();
    }
    FakeEepromState& Eeprom() { return fake.Eeprom(); }
    CCircuitWidget* Circuit(int index) const
    {
        return qobject_cast<CCircuitWidget*>(dialog->m_circuitsTab->widget(index));
    }

    CFakeEepromController fake; // outlives the dialog
    std::unique_ptr<CDidDlg> dialog;
    QString question;
    QString report;
    int unexpectedBoxes = 0;
};

} // namespace lucor::test
