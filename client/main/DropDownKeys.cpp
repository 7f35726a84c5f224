#include "main/DropDownKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace lucor {

namespace {

// A combo box's list closes while the shortcut map asks whether the key is
// taken, and leaves the key untaken; the map then finds the window active
// again and fires its Return shortcut. Taking the key first keeps the pick
// as the list makes it.
class CDropDownKeyFilter : public QObject
{
public:
    explicit CDropDownKeyFilter(QWidget& window) : QObject(&window), m_window(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        const QWidget* popup = static_cast<QWidget*>(watched)->window();
        if (popup->windowType() == Qt::Popup && popup->parentWidget() && m_window.isAncestorOf(popup->parentWidget()))
            key->accept();
        return false;
    }

private:
    QWidget& m_window;
};

} // namespace

void KeepPickKeysInDropDowns(QWidget& window)
{
    // On the application: a list's popup is built when it first opens, and
    // the panels build their boxes anew for every controller.
    qApp->installEventFilter(new CDropDownKeyFilter(window));
}

} // namespace lucor
