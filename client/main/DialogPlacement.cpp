#include "main/DialogPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QResizeEvent>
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

void Place(QWidget& dialog)
{
    const QWidget* parent = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
    QScreen* screen = parent ? ScreenShowing(*parent) : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();

    // The size it is about to be shown at: its layout may still make it
    // larger. Until the dialog is shown, what its hidden widgets (pages
    // not current) came to hold has not reached its layout; as it is
    // shown, it has.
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
    // A window's position is that of its frame. Once the dialog has a
    // native window whose frame Qt has not learnt yet, a move places its
    // client area instead.
    const bool frameUnknown =
        dialog.testAttribute(Qt::WA_WState_Created) && dialog.frameGeometry() == dialog.geometry();
    dialog.move(frameUnknown ? QPoint(x + frame.left(), y + frame.top()) : QPoint(x, y));
}

// Places the dialog again as it is shown, when its layout has taken every
// widget it holds, and moves it back onto the screen when it grows while
// shown.
class CScreenKeeper : public QObject
{
public:
    explicit CScreenKeeper(QWidget& dialog) : QObject(&dialog), m_dialog(dialog)
    {
        setObjectName(Name());
        dialog.installEventFilter(this);
    }

    static QString Name() { return QStringLiteral("lucor_screen_keeper"); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &m_dialog || m_placing)
            return false;
        m_placing = true;
        if (event->type() == QEvent::Show) {
            // Its widgets are shown now, just before the dialog appears:
            // its layout takes them all in and gives the size it is shown
            // with.
            Place(m_dialog);
        } else if (event->type() == QEvent::Resize && m_dialog.isVisible()) {
            const auto* resize = static_cast<QResizeEvent*>(event);
            if (resize->size().width() > resize->oldSize().width() ||
                resize->size().height() > resize->oldSize().height())
                KeepOnScreen();
        }
        m_placing = false;
        return false;
    }

private:
    // As little a move as brings the frame inside the available area.
    void KeepOnScreen()
    {
        QScreen* screen = ScreenShowing(m_dialog);
        if (!screen)
            return;
        const QRect area = screen->availableGeometry();
        const QRect frame = m_dialog.frameGeometry();
        if (area.contains(frame))
            return;
        m_dialog.move(Clamp(frame.x(), frame.width(), area.left(), area.right()),
                      Clamp(frame.y(), frame.height(), area.top(), area.bottom()));
    }

    QWidget& m_dialog;
    bool m_placing = false;
};

} // namespace

void PlaceOnParentScreen(QWidget& dialog)
{
    // Without a meta-object of its own the keeper is found by its name.
    if (!dialog.findChild<QObject*>(CScreenKeeper::Name(), Qt::FindDirectChildrenOnly))
        new CScreenKeeper(dialog);
    Place(dialog);
}

} // namespace lucor
