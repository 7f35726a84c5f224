#include "main/WindowManagerRaces.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QWindow>

#include <cstdint>
#include <cstring>

namespace lucor {

namespace {

// An error as X sends it (the first bytes of its 32): response type 0.
struct XError
{
    uint8_t responseType;
    uint8_t errorCode;
    uint16_t sequence;
    uint32_t resourceId;
    uint16_t minorCode;
    uint8_t majorCode;
};

constexpr uint8_t kBadWindow = 3;
constexpr uint8_t kTranslateCoordinates = 40;

bool IsOwnWindow(uint32_t id)
{
    for (QWindow* window : QGuiApplication::allWindows()) {
        // winId() would make a native window for one that has none.
        if (window->handle() && window->winId() == id)
            return true;
    }
    return false;
}

class CWindowManagerRaceFilter : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, long*) override
    {
        return IsWindowManagerRace(eventType, message);
    }
};

} // namespace

bool IsWindowManagerRace(const QByteArray& eventType, const void* message)
{
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    XError error;
    std::memcpy(&error, message, sizeof error);
    return error.responseType == 0 && error.errorCode == kBadWindow && error.majorCode == kTranslateCoordinates &&
           !IsOwnWindow(error.resourceId);
}

void QuietWindowManagerRaces()
{
    static CWindowManagerRaceFilter filter;
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installNativeEventFilter(&filter);
}

} // namespace lucor
