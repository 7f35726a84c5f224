// Controller search, the controller list, connecting and the enabled states.
#include "main/CFindDlg.h"
#include "main/CLucorClient.h"
#include "main/CSetDeviceIpDlg.h"
#include "main/ClientDefs.h"
#include "main/CWaitCursor.h"
#include "main/DeviceText.h"
#include "main/DialogPlacement.h"
#include "main/TTreeWidgetItem.h"

#include <QApplication>
#include <QHeaderView>
#include <QIcon>
#include <QTimer>

namespace lucor {

namespace {

using ControllerItem = TTreeWidgetItem<ILuController>;

QString GroupText(const ILuController& controller)
{
    const QString group = FromDevice(controller.GetUserDefinedGroup());
    return group == QLatin1String("0") || group == QLatin1String("255") ? QStringLiteral("-") : group;
}

ILuController RowController(QTreeWidgetItem* item)
{
    const auto* row = dynamic_cast<const ControllerItem*>(item);
    return row ? row->GetData() : ILuController();
}

} // namespace

ILuController CLucorClient::SelectedController() const
{
    const QList<QTreeWidgetItem*> selected = m_controllersTree->selectedItems();
    return selected.size() == 1 ? RowController(selected.front()) : ILuController();
}

void CLucorClient::SearchControllers(bool skipFindDialog)
{
    // A search would drop the pending transaction's controller from view and
    // restart the operation clock.
    if (IsTransactionPending()) {
        UpdateControllerActions();
        return;
    }
    DetachController(m_currentController);
    m_currentController = ILuController();

    m_busy = true;
    UpdateControllerActions();
    repaint();

    if (!skipFindDialog)
        PlaceOnParentScreen(*m_findDlg);
    if (skipFindDialog || m_findDlg->exec() == QDialog::Accepted) {
        m_opTime.start();
        CWaitCursor waitCursor;
        m_controllersTree->clear();
        m_api.FindControllers(m_findDlg->ConnectionMask(), ToDevice(m_findDlg->ModelFilter()));
        FillControllerTree();
    } else {
        m_opTime.start();
    }
    m_busy = false;

    m_currentController = SelectedController();
    AttachController(m_currentController);
    UpdateControllerActions();
    FitControllerColumns();
    ShowElapsed();
}

void CLucorClient::FitControllerColumns()
{
    for (int column = 0; column < m_controllersTree->columnCount(); ++column)
        m_controllersTree->resizeColumnToContents(column);
    // The left pane takes the width its columns lack, as far as the pages
    // can give it (they scroll).
    const int missing = m_controllersTree->header()->length() - m_controllersTree->viewport()->width();
    QList<int> sizes = splitter->sizes(); // the controller side, then the pages
    const int taken = qMin(missing, sizes[1] - m_tabWidget->minimumSizeHint().width());
    if (taken <= 0)
        return;
    sizes[0] += taken;
    sizes[1] -= taken;
    splitter->setSizes(sizes);
}

void CLucorClient::FillControllerTree()
{
    ListControllers(m_api.GetAllControllers());
}

void CLucorClient::ListControllers(const std::vector<ILuController>& controllers)
{
    m_controllersTree->clear();
    QList<QTreeWidgetItem*> rows;
    for (const ILuController& controller : controllers) {
        const QString model = FromDevice(controller.GetControllerModel());
        QStringList texts = {FromDevice(controller.GetConnectionParam(0)), model,
                             FromDevice(controller.GetUserDefinedName())};
        texts << (model == QLatin1String(kModelNWLU4) ? GroupText(controller) : QString());
        rows.append(new ControllerItem(nullptr, texts, controller));
    }
    m_controllersTree->insertTopLevelItems(0, rows);

    // Messages logged before the search are dropped, also for controllers
    // found again.
    for (ControllerLog& log : m_controllerLogs)
        log.messages.clear();
    m_controllerLogs.clear();
    for (const ILuController& controller : controllers)
        m_controllerLogs.append(ControllerLog{controller, {}});
}

void CLucorClient::OnFindAllControllers()
{
    SearchControllers(false);
}

void CLucorClient::OnSelectionChanged()
{
    DetachController(m_currentController);
    m_currentController = ILuController();
    m_currentController = SelectedController();
    AttachController(m_currentController);
    UpdateControllerActions();
}

bool CLucorClient::BeginPolling(const ILuController& controller, int type)
{
    if (!controller.BeginTransaction(type))
        return false;
    m_progressBar->setValue(0);
    m_progressBar->show();
    m_pendingController = controller;
    m_processTimer->start();
    return true;
}

void CLucorClient::OnConnectController()
{
    const ILuController controller = SelectedController();
    // Connecting reads the controller at once: not while another transaction
    // is pending, whose clock it would restart.
    if (controller.IsNull() || IsTransactionPending() || controller.IsConnected()) {
        UpdateControllerActions();
        return;
    }
    m_opTime.start();
    bool connected = false;
    {
        CWaitCursor waitCursor;
        connected = controller.Connect();
    }
    if (!connected || !BeginPolling(controller, kReadAll))
        ShowElapsed();
    UpdateControllerActions();
}

void CLucorClient::OnDisconnectController()
{
    const ILuController controller = SelectedController();
    if (!controller.IsNull() && !IsTransactionPending() && controller.IsConnected()) {
        m_opTime.start();
        {
            CWaitCursor waitCursor;
            controller.Disconnect();
        }
        ShowElapsed();
    }
    UpdateControllerActions();
}

void CLucorClient::OnSetIpController()
{
    CSetDeviceIpDlg dialog(this);
    const ILuController controller = SelectedController();
    // The address change goes out only while the controller's connection is
    // closed.
    if (controller.IsNull() || controller.IsConnected())
        return;
    dialog.SetController(controller);
    PlaceOnParentScreen(dialog);
    if (dialog.exec() == QDialog::Accepted)
        SearchControllers(true);
}

void CLucorClient::UpdateControllerActions()
{
    // Every completed operation shows the values the library now holds.
    if (ShowControllerState())
        ShowControllerValues(SelectedController());
}

bool CLucorClient::ShowControllerState()
{
    const ILuController selected = SelectedController();
    // One transaction at a time for the whole program, whichever controller
    // is selected.
    bool idle = !m_busy && !IsTransactionPending();
    bool connected = false;
    bool network = false;
    bool isPWLU1 = false;
    bool isNWLU4 = false;
    bool connectable = false;
    const bool isSelected = !selected.IsNull();
    if (isSelected) {
        connected = selected.IsConnected();
        connectable = selected.IsConnectable();
        const std::string model = selected.GetControllerModel();
        isPWLU1 = model == kModelPWLU1;
        isNWLU4 = !isPWLU1 && model == kModelNWLU4;
        idle = idle && selected.GetTransaction() == 0;
        network = (selected.GetConnectionType() & kNetworkConnections) != 0;
    }

    m_findButton->setEnabled(idle);
    m_setIpButton->setEnabled(idle && isSelected && !connected);
    m_connectButton->setEnabled(idle && isSelected && !connected && connectable);
    m_disconnectButton->setEnabled(idle && isSelected && connected);
    EnablePage(0, idle && isSelected && connected);
    EnablePage(1, idle && isSelected && connected && !isPWLU1);
    m_readButton->setEnabled(idle && isSelected && connected);
    m_sendButton->setEnabled(idle && isSelected && connected);
    m_broadcastButton->setEnabled(isSelected && connected && network && isNWLU4);
    m_firmwareUpdateButton->setEnabled(isSelected && connected && !IsTransactionPending());

    ShowRowStates();
    RefreshLogView(selected, MinPriority());
    return idle && isSelected;
}

void CLucorClient::ShowRowStates()
{
    m_shownConnected.clear();
    for (int i = 0; i < m_controllersTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_controllersTree->topLevelItem(i);
        const ILuController controller = RowController(row);
        if (controller.IsNull())
            continue;
        const bool rowConnected = controller.IsConnected();
        if (rowConnected)
            m_shownConnected.push_back(controller);
        if (!controller.IsConnectable()) {
            row->setIcon(0, QIcon(QStringLiteral(":/images/Warning.png")));
            row->setToolTip(0, tr("Not connectable"));
        } else if (rowConnected) {
            row->setIcon(0, QIcon(QStringLiteral(":/images/Accept.png")));
            row->setToolTip(0, tr("Connected"));
        } else {
            row->setIcon(0, QIcon(QStringLiteral(":/images/Delete.png")));
            row->setToolTip(0, tr("Disconnected"));
        }
    }
    if (m_shownConnected.empty())
        m_connectionWatch->stop();
    else if (!m_connectionWatch->isActive())
        m_connectionWatch->start();
}

bool CLucorClient::IsDialogOpen() const
{
    // The window is application modal itself.
    const QWidget* modal = QApplication::activeModalWidget();
    return modal && modal != this;
}

void CLucorClient::OnConnectionWatch()
{
    // A search or a polled transaction ends with a refresh of its own. The
    // code that opened a dialog (a question, a file dialog, a tool) goes on
    // from what the window shows when the dialog ends: the watch waits for
    // that end and looks then.
    if (m_busy || IsTransactionPending() || IsDialogOpen())
        return;
    // The selected controller decides the buttons: it is asked every time,
    // and its loss shows in its row and the buttons as after a failed
    // connect. The other rows take turns, one at a time, so the cost stays
    // the same however many are connected; their loss changes only the
    // rows. The panels keep their unsent edits either way.
    const ILuController selected = SelectedController();
    std::vector<ILuController> others;
    bool selectedShownConnected = false;
    for (const ILuController& controller : m_shownConnected) {
        if (controller == selected)
            selectedShownConnected = true;
        else
            others.push_back(controller);
    }
    if (selectedShownConnected && !selected.IsConnected()) {
        ShowControllerState();
        return;
    }
    if (others.empty())
        return;
    m_watchTurn = (m_watchTurn + 1) % others.size();
    if (!others[m_watchTurn].IsConnected())
        ShowRowStates();
}

} // namespace lucor
