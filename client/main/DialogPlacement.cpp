#include "main/DialogPlacement.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace lucor {

namespace {

// The screen that shows most of the window; a window on none of them
// belongs to its own screen.
QScreen* ScreenShowing(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    QScreen* best = nullptr;
    long bestArea = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect shared = frame.intersected(screen->geometry());
        const long area = shared.isEmpty() ? 0 : long(shared.width()) * shared.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best ? best : window.screen();
}

// Start, within the span first..last, of a length placed as near to wanted
// as it fits; a length longer than the span starts at first.
int Clamp(int wanted, int length, int first, int last)
{
    return std::max(first, std::min(wanted, last + 1 - length));
}

} // namespace

void PlaceOnParentScreen(QWidget& dialog)
{
    const QWidget* parent = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
    QScreen* screen = parent ? ScreenShowing(*parent) : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();

    // The size it is about to be shown at: its layout may still make it
    // larger.
    dialog.ensurePolished();
    if (QLayout* layout = dialog.layout())
        layout->activate();
    if (!dialog.testAttribute(Qt::WA_Resized)) {
        dialog.adjustSize();
        dialog.setAttribute(Qt::WA_Resized, false);
    }
    // The window manager frames the dialog as it frames the parent; before
    // it is shown the dialog's own frame is not known yet.
    QMargins frame;
    if (parent) {
        const QRect outer = parent->frameGeometry();
        const QRect inner = parent->geometry();
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    }
    const QSize room(area.width() - frame.left() - frame.right(), area.height() - frame.top() - frame.bottom());
    const QSize size = dialog.size().boundedTo(room).expandedTo(dialog.minimumSize());
    if (size != dialog.size())
        dialog.resize(size);

    const QSize outer = size.grownBy(frame);
    const QPoint centre = parent ? parent->frameGeometry().center() : area.center();
    const int x = Clamp(centre.x() - outer.width() / 2, outer.width(), area.left(), area.right());
    const int y = Clamp(centre.y() - outer.height() / 2, outer.height(), area.top(), area.bottom());
    // A window's position is that of its frame.
    dialog.move(x, y);
}

} // namespace lucor
