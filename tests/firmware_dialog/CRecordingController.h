#pragma once

// The stand-in controller of the program's tests, seen by the firmware
// dialog through the real exported functions: it adds the identity a
// programming file is checked against, records the dialog's calls on the
// library's side of an update (disconnect, connect, the raw send) and
// answers the raw send as a controller does, or fails it.

#include "CFakeController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lucor::test {

struct RecordedUpdate
{
    std::string vendor = "Vantrel";
    std::string serialNumber = "02A0B1C289AB";
    std::string hardwareVersion = "1.5";
    // Whether a Connect succeeds; always when unset.
    std::function<bool()> connectSucceeds;
    // Written into the reply buffer when a raw send is finished.
    std::string rawSendReply = "UR#0\rU!\r";

    // "Disconnect", "Connect", "Buffers", "Begin 32", "Wait", "Abort", in order.
    std::vector<std::string> calls;
    // The command of every raw send begun.
    std::vector<std::string> rawSends;
    // The end marker and the reply buffer's size of the last one.
    std::string rawSendEndMarker;
    int rawSendReplySize = 0;

    int Count(const std::string& call) const;
};

class CRecordingController
{
public:
    CRecordingController();
    ~CRecordingController();
    CRecordingController(const CRecordingController&) = delete;
    CRecordingController& operator=(const CRecordingController&) = delete;

    // What the stand-in controller holds and does otherwise.
    FakeControllerState& State();
    RecordedUpdate& Update();
    void* Handle() const;

private:
    class CImpl;
    CFakeController m_fake;
    std::unique_ptr<CImpl> m_impl;
};

} // namespace lucor::test
