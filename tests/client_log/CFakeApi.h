#pragma once

// An API object that the program's binding reaches through the real exported
// functions, in its own file like the stand-in controllers, so that the
// program's tests never see the library's C++ headers.

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lucor::test {

struct FakeApiState
{
    double timeout = 10.0;
    std::vector<double> timeoutsSet;

    // Group broadcasts: the answer and the reply rows to give, then what
    // came in with each call and the time-out in force during it.
    bool broadcastAccepted = true;
    std::vector<std::string> replyRows;
    std::vector<std::vector<std::pair<std::string, std::string>>> broadcasts;
    std::vector<double> broadcastTimeouts;

    // Searches find these controllers (handles of stand-in controllers).
    std::vector<void*> controllers;
    int searches = 0;
};

class CFakeApi
{
public:
    CFakeApi();
    ~CFakeApi();
    CFakeApi(const CFakeApi&) = delete;
    CFakeApi& operator=(const CFakeApi&) = delete;

    FakeApiState& State();
    // The API handle as the exported functions take it.
    void* Handle() const;

private:
    class CImpl;
    std::unique_ptr<CImpl> m_impl;
};

} // namespace lucor::test
