#include "main/DialogPlacement.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace lucor {

namespace {

// The frame the window manager draws around a window, as the platform has
// it now: QWidget::frameGeometry() keeps what it learnt last and can lag
// behind the manager's framing, or hold none for a framed window. While
// the manager reparents a window its frame can read smaller than the
// window itself: no frame is known then.
QMargins FrameOf(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    const QMargins frame = handle ? handle->frameMargins() : QMargins();
    const bool sound = frame.left() >= 0 && frame.top() >= 0 && frame.right() >= 0 && frame.bottom() >= 0;
    return sound ? frame : QMargins();
}

QRect FrameRect(const QWidget& window, const QMargins& frame)
{
    return window.geometry().marginsAdded(frame);
}

// The frame the dialog is about to get: its own once the manager has drawn
// it; before that, the one its parent has, or any other framed window of
// the program's; none without a framed window to go by.
QMargins EstimatedFrame(const QWidget& dialog, const QWidget* parent)
{
    if (!FrameOf(dialog).isNull())
        return FrameOf(dialog);
    if (parent && !FrameOf(*parent).isNull())
        return FrameOf(*parent);
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window != &dialog && window->isVisible() && !FrameOf(*window).isNull())
            return FrameOf(*window);
    }
    return QMargins();
}

// The screen that shows most of the window; a window on none of them
// belongs to its own screen.
QScreen* ScreenShowing(const QWidget& window)
{
    const QRect frame = FrameRect(window, FrameOf(window));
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

// Puts the frame's top left corner at a point. The client area is placed
// itself: where a move places the frame or the client area depends on what
// Qt knew of the frame when the window was made, and a manager keeps a
// client area where it was asked to be.
// A size the dialog was not given stays its layout's to choose.
void MoveFrameTo(QWidget& dialog, const QPoint& corner, const QMargins& frame)
{
    const bool resized = dialog.testAttribute(Qt::WA_Resized);
    dialog.setGeometry(QRect(corner + QPoint(frame.left(), frame.top()), dialog.size()));
    dialog.setAttribute(Qt::WA_Resized, resized);
}

// Places the dialog by the frame given; returns that frame, and where its
// top left corner was put.
QMargins Place(QWidget& dialog, QPoint* corner, const QMargins& known = QMargins(), bool useKnown = false)
{
    const QWidget* parent = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
    const QMargins frame = useKnown ? known : EstimatedFrame(dialog, parent);
    QScreen* screen = parent ? ScreenShowing(*parent) : QGuiApplication::primaryScreen();
    if (!screen)
        return frame;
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
    const QSize room = area.size().shrunkBy(frame);
    const QSize size = dialog.size().boundedTo(room).expandedTo(dialog.minimumSize());
    if (size != dialog.size())
        dialog.resize(size);

    const QSize outer = size.grownBy(frame);
    const QPoint centre = parent ? FrameRect(*parent, FrameOf(*parent)).center() : area.center();
    const int x = Clamp(centre.x() - outer.width() / 2, outer.width(), area.left(), area.right());
    const int y = Clamp(centre.y() - outer.height() / 2, outer.height(), area.top(), area.bottom());
    *corner = QPoint(x, y);
    MoveFrameTo(dialog, *corner, frame);
    return frame;
}

// Places the dialog again as it is shown, when its layout has taken every
// widget it holds; places it once more by its own frame when the manager
// has drawn one other than the one it was placed by; and moves it back
// onto the screen when it grows while shown.
class CScreenKeeper : public QObject
{
public:
    explicit CScreenKeeper(QWidget& dialog) : QObject(&dialog), m_dialog(dialog)
    {
        setObjectName(Name());
        dialog.installEventFilter(this);
        // A manager that draws no frame never gives one to wait for.
        m_frameWait.setInterval(20);
        connect(&m_frameWait, &QTimer::timeout, this, [this] {
            if (m_frameClock.hasExpired(kFrameWaitMs))
                m_frameWait.stop();
            else
                CheckFrame();
        });
    }

    static QString Name() { return QStringLiteral("lucor_screen_keeper"); }

    void Placed(const QMargins& frame, const QPoint& corner)
    {
        m_placedBy = frame;
        m_corner = corner;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_placing)
            return false;
        if (watched == m_dialog.windowHandle()) {
            // Shown inside the frame the manager drew for it.
            if (event->type() == QEvent::Expose)
                CheckFrame();
            return false;
        }
        if (watched != &m_dialog)
            return false;
        m_placing = true;
        if (event->type() == QEvent::Show) {
            // Its widgets are shown now, just before the dialog appears:
            // its layout takes them all in and gives the size it is shown
            // with.
            m_placedBy = Place(m_dialog, &m_corner);
            m_corrections = 0;
            m_standing.invalidate();
            if (QWindow* handle = m_dialog.windowHandle())
                handle->installEventFilter(this);
            m_frameClock.start();
            m_frameWait.start();
        } else if (event->type() == QEvent::Hide) {
            m_frameWait.stop();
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
    static constexpr qint64 kFrameWaitMs = 3000;
    static constexpr int kMostCorrections = 3;
    static constexpr qint64 kStandingMs = 500;

    // Once the manager has framed the dialog: placed again by that frame
    // until the frame stands where it was put. The frame may not be the one
    // estimated; and where the manager first puts a window it frames can be
    // the client area's place inside the new frame, more so on a busy
    // machine, where the first look may still see the place asked for.
    void CheckFrame()
    {
        const QMargins frame = FrameOf(m_dialog);
        if (frame.isNull() || !m_dialog.isVisible())
            return;
        if (frame == m_placedBy && FrameRect(m_dialog, frame).topLeft() == m_corner) {
            // The manager may still move what it has just framed.
            if (!m_standing.isValid())
                m_standing.start();
            else if (m_standing.hasExpired(kStandingMs))
                m_frameWait.stop();
            return;
        }
        m_standing.invalidate();
        if (m_corrections >= kMostCorrections) {
            m_frameWait.stop();
            return;
        }
        ++m_corrections;
        m_placing = true;
        m_placedBy = Place(m_dialog, &m_corner, frame, true);
        m_placing = false;
    }

    // As little a move as brings the frame inside the available area.
    void KeepOnScreen()
    {
        QScreen* screen = ScreenShowing(m_dialog);
        if (!screen)
            return;
        const QMargins known = FrameOf(m_dialog);
        const QMargins frame = known.isNull() ? m_placedBy : known;
        const QRect area = screen->availableGeometry();
        const QRect outer = FrameRect(m_dialog, frame);
        if (area.contains(outer))
            return;
        MoveFrameTo(m_dialog,
                    QPoint(Clamp(outer.x(), outer.width(), area.left(), area.right()),
                           Clamp(outer.y(), outer.height(), area.top(), area.bottom())),
                    frame);
    }

    QWidget& m_dialog;
    QMargins m_placedBy;
    QTimer m_frameWait;
    QElapsedTimer m_frameClock;
    QPoint m_corner;
    int m_corrections = 0;
    QElapsedTimer m_standing; // since the frame stands where it was put
    bool m_placing = false;
};

} // namespace

void PlaceOnParentScreen(QWidget& dialog)
{
    // Without a meta-object of its own the keeper is found by its name.
    QObject* found = dialog.findChild<QObject*>(CScreenKeeper::Name(), Qt::FindDirectChildrenOnly);
    auto* keeper = found ? static_cast<CScreenKeeper*>(found) : new CScreenKeeper(dialog);
    QPoint corner;
    const QMargins frame = Place(dialog, &corner);
    keeper->Placed(frame, corner);
}

} // namespace lucor
