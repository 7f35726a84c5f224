#pragma once

// The controller's bootloader: it takes over from the application on a
// "Norvake#B#", answers packets (UDP 16388) or hexadecimal records (serial
// line) with 19-byte replies, erases and programs the program memory and
// restarts the application on its reset. Whatever carries the requests.

#include "simulator/SimConfig.h"

#include <QByteArray>

#include <chrono>
#include <optional>

namespace lucor::sim {

class CBootloader
{
public:
    using Clock = std::chrono::steady_clock;

    enum class Mode
    {
        Application, // the bootloader is not running
        Bootloader,
        Restarting // the application starts again
    };

    Mode CurrentMode() const { return m_mode; }
    // The application restarts into the bootloader.
    void Enter();

    // One request as it arrived: a datagram, or a serial line with its line
    // end. The reply to send; none when the request is ignored or its reply
    // is lost.
    std::optional<QByteArray> OnPacket(const QByteArray& datagram, const ControllerConfig& config,
                                       Clock::time_point now);
    std::optional<QByteArray> OnRecord(const QByteArray& line, const ControllerConfig& config, Clock::time_point now);

    // While the application restarts: when it is back.
    std::optional<Clock::time_point> RestartDue() const;
    // Ends a restart that is due; true when the application runs again.
    bool FinishRestart(Clock::time_point now);

    BootloaderState State() const;
    void ClearReceived() { m_state.requests.clear(); }
    // The lost-reply count starts again.
    void OnFaultsChanged() { m_repliesLost = 0; }

    // The device address of a serial number, as requests carry it.
    static quint16 DeviceAddress(const QString& serialNumber);

private:
    enum class Transport
    {
        Udp,
        Serial
    };
    struct Request
    {
        quint16 sequence = 0;
        int command = 0; // 3, 4, 7 or 9
        QByteArray data; // command 4
    };

    std::optional<QByteArray> Answer(Transport transport, const QByteArray& key, const Request& request,
                                     const ControllerConfig& config, Clock::time_point now);
    // The status word of the reply; takes the request's effect.
    quint16 Take(Transport transport, const Request& request, const ControllerConfig& config, Clock::time_point now);
    quint16 TakePiece(Transport transport, const QByteArray& data, const ControllerConfig& config);
    static QByteArray PacketReply(const Request& request, quint16 status, quint16 address);
    static QByteArray RecordReply(const Request& request, quint16 status);
    std::optional<QByteArray> Deliver(const QByteArray& reply, const ControllerConfig& config);

    Mode m_mode = Mode::Application;
    Clock::time_point m_restartDue{};
    bool m_erased = false;
    BootloaderState m_state;
    // A retry repeats its request byte for byte: answered again, taken once.
    QByteArray m_lastRequest;
    QByteArray m_lastReply;
    int m_repliesLost = 0;
};

} // namespace lucor::sim
