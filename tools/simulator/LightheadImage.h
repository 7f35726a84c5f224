#pragma once

// The lighthead EEPROM as a digital lighthead writes it: a 1-Wire ROM ID and
// pages of 32 bytes, each ending in its CRC-8, holding the "LDID" description.

#include "simulator/SimConfig.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace lucor::sim {

struct CircuitRecord
{
    int joinedChannels = 1;
    int serialCount = 1;
    int parallelCount = 1;
    double maxDcCurrent = 0;    // A
    double maxPulseCurrent = 0; // A
    double maxDcPower = 0;      // W
    double rcThermal = 0;       // s
    double maxOnTime = 0;       // s
    double forwardVoltage = 0;  // V
    double resistance = 0;      // ohm
    int typeId = 0;
    int wavelength = 0; // units of 10 nm
    int userData = 0;
    QString description;
};

struct LightheadDescription
{
    QString vendor;
    QString model;
    QString serialNumber;
    std::vector<CircuitRecord> circuits;
};

// 1-Wire CRC-8 (reflected polynomial 0x8C, initial value 0).
quint8 Crc8(const QByteArray& bytes);

// Pages of an EEPROM family: 0x20 has 4, 0x23 16, 0x43 80, others none.
int PageCountForFamily(quint8 family);

// A ROM ID of the family with a 48-bit serial number and its CRC-8 in the last byte.
QByteArray OneWireId(quint8 family, quint64 serial);

// The description in "LDID" layout in the pages of the ID's family (circuits
// that do not fit are dropped); every page carries its CRC.
LightheadImage EncodeLighthead(const LightheadDescription& description, const QByteArray& id);

// A lighthead with one red LED circuit per channel (at most 12), family 0x23;
// its description alone, for a test that changes a limit before encoding it.
LightheadDescription DefaultLightheadDescription(int circuits, quint64 serial);
LightheadImage DefaultLighthead(int circuits, quint64 serial);

} // namespace lucor::sim
