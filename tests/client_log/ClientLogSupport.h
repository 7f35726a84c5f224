#pragma once

#include "CFakeApi.h"
#include "WindowFixture.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace lucor::test {

// What a message box showed.
struct SeenBox
{
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString fontFamily;
    Qt::TextFormat textFormat = Qt::AutoText;
    int width = 0;
    bool hasParent = false;
};

// Handles the modal dialogs that come up while it lives, one step each, in
// order; message boxes are recorded. A step runs from the dialog's own event
// loop, so dialogs it opens in turn meet the next steps.
class CModalScript
{
public:
    using Step = std::function<void(QWidget*)>;

    explicit CModalScript(std::vector<Step> steps) : m_steps(std::move(steps))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start();
    }

    // Clicks the button of a message box.
    static Step Answer(QMessageBox::StandardButton button)
    {
        return [button](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (box && box->button(button))
                box->button(button)->click();
            else
                modal->close();
        };
    }
    // Picks a file in a file dialog.
    static Step ChooseFile(const QString& path)
    {
        return [path](QWidget* modal) { ChooseFileIn(modal, path); };
    }

    const std::vector<SeenBox>& Seen() const { return m_seen; }
    bool Done() const { return m_next == m_steps.size(); }

private:
    void Poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() == QLatin1String("ui_CLucorClient") || Handled(modal))
            return;
        m_handled.emplace_back(modal);
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            m_seen.push_back(SeenBox{box->windowTitle(), box->text(), box->icon(), box->font().family(),
                                     box->textFormat(), box->width(), box->parentWidget() != nullptr});
        if (Done()) {
            modal->close();
            return;
        }
        Step step = m_steps[m_next++];
        QPointer<QWidget> target(modal);
        QTimer::singleShot(0, modal, [step, target] {
            if (target)
                step(target);
        });
    }
    bool Handled(QWidget* modal) const
    {
        for (const QPointer<QWidget>& widget : m_handled)
            if (widget == modal)
                return true;
        return false;
    }

    std::vector<Step> m_steps;
    size_t m_next = 0;
    std::vector<SeenBox> m_seen;
    std::vector<QPointer<QWidget>> m_handled;
    QTimer m_timer;
};

// The main window talking to a stand-in API object: its commands never reach
// a network.
class StandInWindowTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        window->SetApi(ILucorAPI(api.Handle()));
    }

    CFakeApi api;
};

} // namespace lucor::test
