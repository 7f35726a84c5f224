#pragma once

// A stand-in controller with a lighthead EEPROM behind it: it answers the
// lighthead read and the raw page writes of the signature editor, and
// otherwise behaves like the plain stand-in it wraps.

#include "CFakeController.h"
#include "model/CEepromSignature.h"

#include <QByteArray>

#include <map>
#include <memory>
#include <vector>

namespace lucor::test {

// How the controller answers the raw send of one page.
struct FakePageAnswer
{
    enum Kind
    {
        Reply,     // done at once; the reply bytes are copied back, the page is not stored
        Refused,   // the transaction does not start
        NeverDone, // the transaction never completes
        WaitFails, // done, but the wait fails; only the reply bytes given, if any, are copied back
        Forgotten  // begun, then forgotten by the library (the device closed the connection): never done
    };
    Kind kind = Reply;
    QByteArray reply;
};

struct FakeEepromState
{
    // What the lighthead's EEPROM holds; pages arrive here from "UL#" commands.
    CEepromSignature lighthead;
    // The controller's signature 0, as the last lighthead read left it.
    CEepromSignature signature;
    bool hasSignature = true;
    // Pages a lighthead read delivers (-1: all); fewer leave the signature incomplete.
    int readPages = -1;
    bool acceptReads = true;
    // By page; a page without an entry is stored and answered "UL#0\rU!\r".
    std::map<int, FakePageAnswer> answers;

    // What the program did.
    std::vector<int> begun;
    std::vector<QByteArray> rawSends;
    std::vector<int> replyBufferSizes;
    std::vector<QByteArray> endMarkers;
    int waits = 0;
    int aborts = 0;
    // Whether the controller still holds the program's raw-send buffers.
    bool holdsBuffers = false;
};

class CFakeEepromController
{
public:
    CFakeEepromController();
    ~CFakeEepromController();
    CFakeEepromController(const CFakeEepromController&) = delete;
    CFakeEepromController& operator=(const CFakeEepromController&) = delete;

    FakeControllerState& State();
    FakeEepromState& Eeprom();
    void* Handle() const;

private:
    class CImpl;
    std::unique_ptr<CImpl> m_impl;
};

} // namespace lucor::test
