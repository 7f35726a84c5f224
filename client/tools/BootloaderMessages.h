#pragma once

// The messages of a controller's bootloader: hexadecimal records on the
// serial line, raw packets over UDP, and the replies each expects.

#include <QByteArray>
#include <QList>
#include <QString>

namespace lucor {

// Request types on the serial line.
enum SerialRequestType
{
    SERIAL_RESET = 1,        // command record, code 9
    SERIAL_CONNECT = 3,      // command record, code 3
    SERIAL_DATA = 4,         // data record
    SERIAL_ERASE = 7,        // command record, code 7
    SERIAL_LAST_DATA = 8,    // the data record that ends the program
    SERIAL_CHECK_ERASED = 9, // command record, code 9, answered as erased
};

// Packet commands over UDP.
enum BootloaderCommand
{
    BOOTLOADER_CONNECT = 3,
    BOOTLOADER_DATA = 4,
    BOOTLOADER_ERASE = 7,
    BOOTLOADER_RESET = 9,
};

// The most data bytes one record or packet carries.
constexpr int BOOTLOADER_PIECE_SIZE = 24;
constexpr quint16 BOOTLOADER_PORT = 16388;

// The program split into the pieces that are sent one by one.
QList<QByteArray> SplitIntoPieces(const QByteArray& program);

// What makes the bytes add up to 0 modulo 256.
quint8 Checksum(const QByteArray& bytes);

// A controller's address in packets, from its serial number: the low byte
// is written by its last two characters in hexadecimal, the high byte by
// the last two once the characters at 10 and 11 are taken out (characters
// 8-9 of the usual 12). Characters that are not hexadecimal give 0.
quint16 DeviceAddress(const QString& serialNumber);

// The records of the serial line and their sequence number, which runs
// from 0 to 0xFFFE. Each record takes the current number; forming its
// expected reply moves the number on.
class CSerialRecords
{
public:
    // Programming starts: numbers from 0, the next data record is the first.
    void StartProgramming();
    // ':' sequence 01 code checksum, CR LF.
    QByteArray BuildCommandRecord(int type);
    // '*' sequence data checksum, CR LF.
    QByteArray BuildDataRecord(const QByteArray& data);
    // '!' 30 00 sequence code status checksum, CR LF, for the record formed last.
    QByteArray BuildExpectedRecordReply(int type);

    quint32 SequenceNumber() const { return m_sequence; }
    void SetSequenceNumber(quint32 sequence) { m_sequence = sequence; }

private:
    void WrapSequence();

    quint32 m_sequence = 0;
    bool m_firstDataRecord = true;
};

// The packets over UDP and their 16-bit sequence number; every packet
// formed takes the next one.
class CBootloaderPackets
{
public:
    // 5A A5, device address, sequence, command, the data of command 4.
    QByteArray BuildBootloaderPacket(int command, const QString& serialNumber, const QByteArray& data = QByteArray());
    // The 19 bytes a reply to the packet formed last is compared with.
    QByteArray BuildExpectedPacketReply(int command, const QString& serialNumber) const;

    quint16 SequenceNumber() const { return m_sequence; }
    void SetSequenceNumber(quint16 sequence) { m_sequence = sequence; }

private:
    quint16 m_sequence = 0;
    quint16 m_lastSequence = 0;
};

// Whether a datagram answers the expected reply: same marker, command,
// device address and sequence, and a status with a bit of the command's
// mask. Anything shorter than the fields compared is no reply.
bool MatchPacketReply(const QByteArray& received, const QByteArray& expected);

} // namespace lucor
