// The per-controller logs and the log page.
#include "main/CLucorClient.h"

#include "main/DeviceText.h"
#include "main/FileDialogs.h"
#include "platform/SaveReplacing.h"

#include <QDateTime>
#include <QLocale>
#include <QTimer>

namespace lucor {

namespace {

constexpr int kLogPage = 3;
constexpr int kTimeWidth = 19;
constexpr int kTypeWidth = 14;
const char* const kExportSeparator = " | ";

ControllerLog* FindLog(QList<ControllerLog>& logs, const ILuController& controller)
{
    if (controller.IsNull())
        return nullptr;
    for (ControllerLog& log : logs) {
        if (log.controller == controller)
            return &log;
    }
    return nullptr;
}

QString PriorityText(uint32_t priority)
{
    static const char* const texts[] = {"INFO", "WARNING", "ERROR", "CRITICAL ERROR"};
    return priority < 4 ? QString::fromLatin1(texts[priority]) : QString::number(priority);
}

QStringList LogRowTexts(const EventMessage& message)
{
    // Digits of the C locale whatever the user's: the export is read by tools.
    const QDateTime time = QDateTime::fromSecsSinceEpoch(message.time);
    return {QLocale::c().toString(time, QStringLiteral("yyyy.MM.dd_hh:mm:ss")), PriorityText(message.priority),
            FromDevice(message.source), FromDevice(message.message)};
}

// The shown rows in their order from the top, one line each, UTF-8 with "\n"
// line ends whatever the platform.
QByteArray LogExportText(const QTreeWidget& list)
{
    QString text;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = list.topLevelItem(i);
        if (!row->text(0).contains(QLatin1Char('_')))
            continue;
        for (int column = 0; column < list.columnCount(); ++column) {
            const int width = column == 0 ? kTimeWidth : column == 1 ? kTypeWidth : 0;
            text += row->text(column).leftJustified(width, QLatin1Char(' ')) + QLatin1String(kExportSeparator);
        }
        text += QLatin1Char('\n');
    }
    return text.toUtf8();
}

} // namespace

void CLucorClient::OnLog(lucor::ILuController device, lucor::EventMessage eMessage)
{
    // A message without controller concerns every listed one.
    for (ControllerLog& log : m_controllerLogs) {
        if (!device.IsNull() && log.controller != device)
            continue;
        log.Append(eMessage, m_logLimit);
        if (!device.IsNull())
            break;
    }
    ScheduleLogRefresh();
}

void CLucorClient::ScheduleLogRefresh()
{
    // Reports come in bursts: one rebuild once the queued ones are in, never
    // a nested event loop inside the rebuild.
    if (m_logRefreshPending)
        return;
    m_logRefreshPending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_logRefreshPending)
            RefreshLogView(SelectedController(), MinPriority());
    });
}

void CLucorClient::RefreshLogView(const ILuController& controller, int minPriority)
{
    m_logRefreshPending = false;
    m_logList->setUpdatesEnabled(false);
    // Sorting is off while the rows go in; switching it on sorts them once by
    // the chosen column, stably, so rows of one second stay newest first.
    m_logList->setSortingEnabled(false);
    m_logList->clear();
    if (const ControllerLog* log = FindLog(m_controllerLogs, controller)) {
        QList<QTreeWidgetItem*> rows;
        for (auto message = log->messages.crbegin(); message != log->messages.crend(); ++message) {
            if (int(message->priority) >= minPriority)
                rows.append(new QTreeWidgetItem(LogRowTexts(*message)));
        }
        m_logList->addTopLevelItems(rows);
    }
    m_logList->setSortingEnabled(true);
    m_logList->setUpdatesEnabled(true);
    if (m_tabWidget->currentIndex() == kLogPage)
        m_logList->viewport()->repaint();
}

int CLucorClient::MinPriority() const
{
    const QString text = m_logPriorityBox->currentText().toLower();
    const char* const names[] = {"info", "warning", "error", "critical error"};
    for (int priority = 0; priority < 4; ++priority) {
        if (text == QLatin1String(names[priority]))
            return priority;
    }
    return 0;
}

void CLucorClient::OnLogPriorityChanged(int)
{
    RefreshLogView(SelectedController(), MinPriority());
}

void CLucorClient::OnLogResetButton()
{
    const ILuController controller = SelectedController();
    if (ControllerLog* log = FindLog(m_controllerLogs, controller))
        log->messages.clear();
    RefreshLogView(controller, MinPriority());
}

void CLucorClient::OnLogSaveButton()
{
    QString folder = QStringLiteral("."); // not remembered between exports
    const QString fileName =
        AskSaveFileName(this, tr("Save log file"), folder, tr("Log file (*.log)"), QStringLiteral("log"));
    if (fileName.isEmpty())
        return;
    const QByteArray text = LogExportText(*m_logList);
    // Written beside the old file, which stays whole until the export is.
    const SaveOutcome saved = SaveReplacing(fileName, QIODevice::WriteOnly, [&text](QIODevice& file, QString&) {
        return file.write(text) == text.size();
    });
    if (!saved.Saved())
        ShowSaveOutcome(this, tr("Save log..."), fileName, saved);
}

} // namespace lucor
