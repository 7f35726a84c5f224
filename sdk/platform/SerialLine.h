#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace lucor {

enum class SerialParity
{
    None,
    Odd,
    Even,
    Mark,
    Space
};

enum class SerialStopBits
{
    One,
    OneAndHalf,
    Two
};

enum class SerialFlowControl
{
    None,
    Hardware,
    XonXoff
};

// Line settings applied at open; an empty field keeps the port's own value.
struct SerialLineSettings
{
    std::optional<int> baudRate;
    std::optional<int> dataBits;
    std::optional<SerialParity> parity;
    std::optional<SerialStopBits> stopBits;
    std::optional<SerialFlowControl> flowControl;
    // Milliseconds a write may take per byte; 0 lets a write take as long
    // as the line needs.
    uint64_t writeTimeoutPerByte = 0;
};

// One open serial line in raw 8-bit mode: reads never block, the port is
// locked against a second open and gets its own settings back at close.
class CSerialLine
{
public:
    CSerialLine();
    ~CSerialLine();
    CSerialLine(const CSerialLine&) = delete;
    CSerialLine& operator=(const CSerialLine&) = delete;

    // False when the node is missing, no terminal, in use, or refuses the
    // settings (a rate the line cannot run is refused, not replaced).
    bool Open(const std::string& node, const SerialLineSettings& settings);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    // The line hung up (an adapter unplugged, the far side of a
    // pseudo-terminal closed): it stays open, but nothing passes any more.
    bool IsHungUp() const;

    // Bytes the driver holds for reading; -1 when it cannot tell.
    int64_t QueuedInput() const;
    // What is queued, up to maxSize; 0 when nothing is, -1 on failure.
    int64_t Read(char* data, int64_t maxSize);
    // Bytes handed to the driver within the write time-out; -1 on failure.
    int64_t Write(const char* data, int64_t size);
    // Waits until the driver has sent its output.
    bool Drain();

private:
    struct CSavedSettings;

    int m_fd = -1;
    uint64_t m_writeTimeoutPerByte = 0;
    std::unique_ptr<CSavedSettings> m_saved;
};

} // namespace lucor
