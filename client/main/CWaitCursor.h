#pragma once

#include <QApplication>

namespace lucor {

// Shows the application-wide wait cursor for the lifetime of the object, so
// that every way out of a scope restores it.
class CWaitCursor
{
public:
    CWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CWaitCursor() { QApplication::restoreOverrideCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

} // namespace lucor
