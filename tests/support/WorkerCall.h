#pragma once

// Reaching the API object and its worker thread from a test.
#include "api/CLucorAPI.h"
#include "api/Handles.h"

#include <lucor/LucorSDK.h>

#include <QMetaObject>
#include <QObject>

#include <functional>

namespace lucor::test {

// The object behind the handle of lucor_GetLucorAPI.
inline CLucorAPI* ApiObject()
{
    return static_cast<CLucorAPI*>(HandleCast<ILucorAPI>(lucor_GetLucorAPI()));
}

// Runs fn on the worker thread and waits for it.
inline void RunOnWorker(CLucorAPI* api, const std::function<void()>& fn)
{
    QObject* context = new QObject;
    context->moveToThread(api);
    QMetaObject::invokeMethod(
        context,
        [&] {
            fn();
            context->deleteLater();
        },
        Qt::BlockingQueuedConnection);
}

} // namespace lucor::test
