#pragma once

// The controller's side of the protocols: it answers text-protocol lines and
// datagram commands from its configuration and state, whatever carries them.

#include "simulator/SimConfig.h"

#include <QByteArray>
#include <QList>

namespace lucor::sim {

class CDevice
{
public:
    explicit CDevice(const ControllerConfig& config);

    const ControllerConfig& Config() const { return m_config; }
    // The state's lists follow the new counts; entries that remain keep their values.
    void SetConfig(const ControllerConfig& config);
    const ControllerState& State() const { return m_state; }
    void SetState(const ControllerState& state);
    // Goes out as an "XL" line with the next answer to a read or a write.
    void QueueMessage(const DeviceMessage& message);

    struct Answer
    {
        QList<QByteArray> lines;     // without line ends
        bool handshake = false;      // the answer to "+"
        qint64 rawBytes = 0;         // this many raw bytes follow the line ("UF")
        bool addressChanged = false; // an address change moved the device
    };
    // One received line, without its "\r".
    Answer OnLine(const QByteArray& line);
    // The raw bytes announced by an "UF" line.
    Answer OnRawPayload(const QByteArray& payload);

    // A "Norvake#" command. The lines of its answer; none when this device
    // does not answer it. addressChanged tells that the device moved.
    QList<QByteArray> OnDatagramCommand(const QByteArray& command, bool* addressChanged);
    // The "V" lines.
    QList<QByteArray> Identification() const;
    // Whether a "Norvake#B#" taken since the last call asks the controller
    // to restart into its bootloader.
    bool TakeBootloaderRequest();

private:
    void ApplyWrite(const QList<QByteArray>& fields);
    void ApplyGroupBody(const QByteArray& body);
    QList<QByteArray> ChangeAddress(const QList<QByteArray>& fields, bool* addressChanged);
    QList<QByteArray> GroupBroadcast(const QList<QByteArray>& fields);
    bool IsOwnSerialNumber(const QByteArray& text) const;

    // Values taken from a write or a group broadcast, within the device's limits.
    void SetTimes(int input, qint64 delay, qint64 onTime, qint64 offTime);
    void SetVoltage(int output, qint64 volts, qint64 autosense);
    void SetCurrent(int channel, qint64 milliamperes);
    void SetTriggerIndex(int channel, qint64 trigger);
    void SetRunningMode(qint64 code);
    int ClampTime(qint64 value, int low, int high, int index, int codeLow);
    void ClampCurrentsToMode();
    void ResizeState();

    void AppendParameters(QList<QByteArray>& lines) const;
    void AppendStatus(QList<QByteArray>& lines) const;
    void AppendLightheadId(QList<QByteArray>& lines) const;
    void AppendAnalogId(QList<QByteArray>& lines) const;
    void AppendLightheadPages(QList<QByteArray>& lines) const;
    void AppendTriggerActive(QList<QByteArray>& lines) const;
    void TakeMessages(QList<QByteArray>& lines);
    Answer StoreEepromPage(const QList<QByteArray>& fields);

    ControllerConfig m_config;
    ControllerState m_state;
    QList<DeviceMessage> m_messages;
    bool m_bootloaderRequested = false;
};

} // namespace lucor::sim
