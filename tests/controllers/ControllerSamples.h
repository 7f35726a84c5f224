#pragma once

// Controllers and lighthead images shared by the controller tests.
#include "api/CLucorAPI.h"
#include "controllers/CLuControllerNWLUX.h"
#include "model/CDIDLightheadFormat.h"
#include "model/CEepromSignature.h"
#include "model/CLightheadLEDData.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace lucor::test {

// The base class with its abstract operations filled in.
class CBaseController : public CLuControllerBase
{
public:
    using CLuControllerBase::CLuControllerBase;

    std::string GetControllerVendor() override { return "Test"; }
    int GetAvailableRunningModes() override { return 0x1F; }
    std::string GetDescriptionFileName() override { return ""; }
    bool SendTriggerCommand(int, const QElapsedTimer*, double) override { return true; }
};

// An API object that is never started: owner of controllers that only need
// its direct operations.
inline CLucorAPI& IdleApi()
{
    static CLucorAPI api;
    return api;
}

// A network controller as the discovery leaves it: 4 channels, 1 voltage
// output, 4 trigger inputs, limits 5 A continuous, 20 A pulse, 5 to 48 V.
inline std::unique_ptr<CLuControllerNWLUX> MakeNetworkController(int channels = 4, int voltages = 1, int triggers = 4,
                                                                 IConnection* connection = nullptr)
{
    auto controller = std::make_unique<CLuControllerNWLUX>(&IdleApi(), connection);
    controller->SetControllerModel("VANT-NWLU4");
    controller->SetChannelCounts(channels, voltages, triggers);
    controller->SetControllerLimits(5.0, 20.0, 5.0, 48.0);
    controller->ResetRanges();
    return controller;
}

// One LED circuit on joinedCount channels from firstChannel on.
inline CLightheadLEDData Circuit(int firstChannel, int joinedCount)
{
    CLightheadLEDData data;
    data.description = "c" + std::to_string(firstChannel);
    data.serial_count = 4;
    data.parallel_count = 2;
    data.led_uf = 1.9;
    data.led_rf = 4.0;
    data.led_max_dc_current = 0.5;
    data.led_max_pulse_current = 4.0;
    data.led_max_dc_power = 1.0;
    data.led_rc_thermal = 0.0364;
    data.led_max_on_time = 0.01;
    data.first_channel = firstChannel;
    data.joined_channel_count = joinedCount;
    return data;
}

// A lighthead description with circuits on channels [0, 1] and [2].
inline CDIDLightheadFormat SampleLighthead()
{
    CDIDLightheadFormat format;
    format.vendor = "Tavrin Lighting";
    format.model = "RING-70";
    format.serial_number = "SN-0042";
    format.circuits = {Circuit(0, 2), Circuit(2, 1)};
    return format;
}

// A complete 16-page image of a description.
inline CEepromSignature ImageOf(CDIDLightheadFormat format)
{
    CEepromSignature image;
    image.Init(EEPROM_FAMILY_16_PAGES);
    format.WriteToSignature(image);
    return image;
}

// The lines a device sends for a lighthead: "LS", one "LM" per page, "L!".
inline QStringList LightheadLines(const QByteArray& id, const CEepromSignature& pages)
{
    QStringList lines{QStringLiteral("LS#") + QString::fromLatin1(id.toHex().toUpper())};
    for (int i = 0; i < pages.GetPagesCount(); ++i)
        lines << QStringLiteral("LM#%1#%2").arg(i).arg(QString::fromLatin1(pages.GetPageQ(i)->toHex()));
    lines << QStringLiteral("L!");
    return lines;
}

// The ROM ID of the sample lighthead's EEPROM (family code first).
inline QByteArray SampleId(char last = '\x01')
{
    return QByteArray("\x23\x10\x20\x30\x40\x50\x60", 7) + last;
}

} // namespace lucor::test
