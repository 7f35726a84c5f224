#include "main/WindowManagerRaces.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QEvent>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QSet>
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

// Every native window the program has made, kept once it is gone: X answers
// BadWindow only about a window that is gone, and one of the program's own
// is still the program's to report.
QSet<uint32_t>& OwnWindows()
{
    static QSet<uint32_t> ids;
    return ids;
}

void Remember(const QWindow& window)
{
    // winId() would make a native window for one that has none.
    if (window.handle())
        OwnWindows().insert(static_cast<uint32_t>(window.winId()));
}

class CWindowManagerRaceFilter : public QObject, public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, long*) override
    {
        return IsWindowManagerRace(eventType, message);
    }

    // Each native window as it is made.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::PlatformSurface &&
            static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceCreated) {
            if (auto* window = qobject_cast<QWindow*>(watched))
                Remember(*window);
        }
        return false;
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
           !OwnWindows().contains(error.resourceId);
}

void QuietWindowManagerRaces()
{
    static CWindowManagerRaceFilter filter;
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    // Installed once; the windows made before it are remembered now.
    application->removeNativeEventFilter(&filter);
    application->removeEventFilter(&filter);
    for (const QWindow* window : QGuiApplication::allWindows())
        Remember(*window);
    application->installNativeEventFilter(&filter);
    application->installEventFilter(&filter);
}

} // namespace lucor
