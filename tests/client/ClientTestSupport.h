#pragma once

#include "CFakeController.h"
#include "TimeBounds.h"
#include "main/LucorHandles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace lucor::test {

inline ILuController HandleOf(const CFakeController& fake)
{
    return ILuController(fake.Handle());
}

inline FakeRange Range(double min, double max, double value)
{
    return FakeRange{min, max, value};
}

// Runs the event loop until the condition holds or the time (scaled as
// TimeBounds.h says) is up.
inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 3000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ScaledMs(timeoutMs))
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// How a progress bar moved while the condition held, for up to the time.
struct ProgressSweep
{
    int wraps = 0;   // times the value fell back
    int highest = 0; // highest value shown
};

inline ProgressSweep WatchProgress(const QProgressBar& bar, const std::function<bool()>& condition, int timeoutMs)
{
    ProgressSweep sweep;
    int last = bar.value();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs && condition()) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        const int value = bar.value();
        sweep.wraps += value < last ? 1 : 0;
        sweep.highest = std::max(sweep.highest, value);
        last = value;
    }
    return sweep;
}

// Picks a file in a file dialog (any other modal is closed). selectFile
// leaves a focused name field alone, so the name is typed; the dialog's own
// accept asks before overwriting.
inline void ChooseFileIn(QWidget* modal, const QString& path)
{
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (!dialog) {
        modal->close();
        return;
    }
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->setText(path);
    else
        dialog->selectFile(path);
    static_cast<QDialog*>(dialog)->accept();
}

// Once the next modal dialog is up, hands it to the action (which should
// close it). Call before the code that opens it. A wait that outlives its
// test case ends there, so that it cannot answer the next case's dialog.
inline void OnNextModal(const std::function<void(QWidget*)>& action)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    const ::testing::TestInfo* owner = ::testing::UnitTest::GetInstance()->current_test_info();
    QObject::connect(poll, &QTimer::timeout, [poll, action, owner] {
        if (::testing::UnitTest::GetInstance()->current_test_info() != owner) {
            poll->stop();
            poll->deleteLater();
            return;
        }
        // The main window is application modal itself: wait for one above it.
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() == QLatin1String("ui_CLucorClient"))
            return;
        poll->stop();
        poll->deleteLater();
        action(modal);
    });
    poll->start();
}

// The modal as the message box an action expects. Any other modal is a
// failure and is closed, so that the case fails instead of waiting forever
// in that modal's event loop.
inline QMessageBox* ExpectMessageBox(QWidget* modal)
{
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box) {
        ADD_FAILURE() << "a " << modal->metaObject()->className() << " came up, not a message box";
        modal->close();
    }
    return box;
}

// Answers the next message box with the given button.
inline void AnswerNextMessageBox(QMessageBox::StandardButton answer)
{
    OnNextModal([answer](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            box->button(answer)->click();
        else
            modal->close();
    });
}

} // namespace lucor::test
