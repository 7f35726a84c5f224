#pragma once

class QByteArray;

namespace lucor {

// When a modal dialog hides, Qt asks X which window the pointer is over now,
// step by step down the window tree. Under a window manager the first step
// may still find the frame of the dialog itself, which the manager destroys
// before the next step names it: X answers that step with BadWindow, and Qt
// prints it, though it only means that no window of the program is there.
// Whether the native event is that answer: a BadWindow error of a
// TranslateCoordinates request about a window the program never made (one
// it made and has destroyed since is still its own).
bool IsWindowManagerRace(const QByteArray& eventType, const void* message);

// Keeps those answers off the program's terminal; every other X error is
// reported as before. From here on it remembers each window the program
// makes.
void QuietWindowManagerRaces();

} // namespace lucor
