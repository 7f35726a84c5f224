#pragma once

#include "client/ClientTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <deque>
#include <functional>
#include <utility>

namespace lucor::test {

// Answers the modal dialogs that open while it lives, one handler each in
// order; one that finds no handler left is rejected and counted.
class CModalResponder
{
public:
    using Handler = std::function<void(QWidget*)>;

    explicit CModalResponder(std::deque<Handler> handlers = {}) : m_handlers(std::move(handlers))
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] { Poll(); });
        m_poll.start(10);
    }

    int Unexpected() const { return m_unexpected; }
    bool AllAnswered() const { return m_handlers.empty(); }

private:
    void Poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->property("answered").toBool())
            return;
        modal->setProperty("answered", true);
        if (m_handlers.empty()) {
            ++m_unexpected;
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            return;
        }
        const Handler handler = m_handlers.front();
        m_handlers.pop_front();
        handler(modal);
    }

    std::deque<Handler> m_handlers;
    QTimer m_poll;
    int m_unexpected = 0;
};

// Presses a message box's button and keeps its text.
inline CModalResponder::Handler Press(QMessageBox::StandardButton button, QString* text = nullptr)
{
    return [button, text](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) {
            qobject_cast<QDialog*>(modal)->reject();
            return;
        }
        if (text)
            *text = box->text();
        box->button(button)->click();
    };
}

// Picks a file in a file dialog (an empty name cancels it) and keeps the
// folder it started in.
inline CModalResponder::Handler Pick(const QString& file, QString* startFolder = nullptr)
{
    return [file, startFolder](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) {
            qobject_cast<QDialog*>(modal)->reject();
            return;
        }
        if (startFolder)
            *startFolder = dialog->directory().absolutePath();
        if (file.isEmpty()) {
            dialog->reject();
            return;
        }
        ChooseFileIn(dialog, file);
    };
}

} // namespace lucor::test
