#pragma once

#include "main/CCallbackEventHandler.h"
#include "main/CHelpViewer.h"
#include "main/ControllerLog.h"
#include "main/ILuObserver.h"
#include "main/LucorHandles.h"
#include "ui_CLucorClient.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QList>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class QTimer;

namespace lucor {

class CFindDlg;
class CPhysOutputWidget;
class CTriggerWidget;

// The main window: the controller list, the parameter panels and the pages
// of the selected controller.
class CLucorClient : public QDialog, public Ui::ui_CLucorClient, public ILuObserver
{
    Q_OBJECT

public:
    explicit CLucorClient(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CLucorClient() override;

    // ILuObserver: the window's own parts, then both panels.
    void AttachController(ILuController controller) override;
    void DetachController(ILuController controller) override;
    void ShowControllerValues(ILuController controller) override;
    void ApplyToController(ILuController controller) override;

    // The controller of the one selected row, or none.
    ILuController SelectedController() const;
    void SearchControllers(bool skipFindDialog);
    void FillControllerTree();
    // Lists these controllers in place of the current rows.
    void ListControllers(const std::vector<ILuController>& controllers);

    // Starts a transaction and polls it; refused while any transaction of
    // the program is pending.
    void StartTransaction(ILuController controller, int type);
    bool IsTransactionPending() const { return !m_pendingController.IsNull(); }
    void ShowElapsed();

    CTriggerWidget* TriggerPanel() const { return m_triggerWidget; }
    CPhysOutputWidget* PhysOutputPanel() const { return m_physOutputWidget; }
    CFindDlg* FindDialog() const { return m_findDlg; }
    ILucorAPI Api() const { return m_api; }
    // The API object the commands talk to from now on (tests hand in a
    // stand-in; the library's own stays registered for the reports).
    void SetApi(const ILucorAPI& api) { m_api = api; }

    // Where the data folders are looked for: the program's folder unless
    // told otherwise.
    void SetProgramFolder(const QString& folder) { m_programFolder = folder; }
    void SetHelpViewer(const CHelpViewer& viewer) { m_helpViewer = viewer; }

    QString m_lastFirmwareFile;

public slots:
    void OnFindAllControllers();
    void OnSetIpController();
    void OnSelectionChanged();
    void OnConnectController();
    void OnDisconnectController();
    void OnReadController();
    void OnDetectLighthead();
    void OnSendController();
    void OnBroadcast();
    void UpdateControllerActions();
    void OnProcessTimer();
    void OnHelp();
    void OnShowDid();
    void OnCheckParams();
    void OnUdpDlg();
    void OnFirmwareUpdate();
    void OnLogSaveButton();
    void OnLogResetButton();
    void OnLogPriorityChanged(int priority);
    void OnLoadLightheadDef();
    void OnOpenParams();
    void OnSaveParams();
    void OnModeChanged(int index);
    void OnConnect(lucor::ILuController device);
    void OnDisconnect(lucor::ILuController device);
    void OnLog(lucor::ILuController device, lucor::EventMessage eMessage);

    void accept() override;
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ConnectSignals();
    // Enables or disables a tab page without moving away from the page shown.
    void EnablePage(int page, bool enabled);
    void InstallShortcuts();
    // The controller list's columns as wide as their texts, all in view.
    void FitControllerColumns();
    // Enables the actions for the selected controller's state and shows the
    // rows' states and its log, without touching the values the panels show
    // (unsent edits stay). True when a controller is selected and idle, so
    // that its values may be shown.
    bool ShowControllerState();
    // Sets every row's state icon and tool tip, and watches the rows shown
    // connected.
    void ShowRowStates();
    // A modal dialog, file dialog or message box is open above the window.
    bool IsDialogOpen() const;
    // A device may end its connection while nothing of the window talks to
    // it: the rows shown connected are asked again now and then.
    void OnConnectionWatch();
    // Begins a transaction of a connected controller and its polling.
    bool BeginPolling(const ILuController& controller, int type);
    void EndPolling();

    // Running-mode selection.
    void FillRunningModes(const ILuController& controller);
    void ShowRunningMode(const ILuController& controller);
    void ApplyRunningMode(const ILuController& controller);

    // Status, lighthead and description pages.
    void ResetStatusView();
    void ShowControllerDescription(const ILuController& controller);
    void ShowLightheadPage(const ILuController& controller);
    void ShowStatusValues(const ILuController& controller);

    // Service tools for the selected controller (which may be none).
    std::unique_ptr<QDialog> CreateSignatureEditor(const ILuController& controller);
    std::unique_ptr<QDialog> CreateFirmwareUpdateDlg(const ILuController& controller);

    // Log view.
    void RefreshLogView(const ILuController& controller, int minPriority);
    void ScheduleLogRefresh();
    int MinPriority() const;

    // Group broadcast: the shown parameters as key and value texts; false,
    // with the list unchanged, for another model or a running mode that the
    // broadcast cannot carry.
    bool BroadcastList(std::vector<std::pair<std::string, std::string>>& list, const ILuController& controller) const;

    CCallbackEventHandler m_callbackHandler;
    ILucorAPI m_api;
    ILuController m_currentController;
    CFindDlg* m_findDlg = nullptr;
    CTriggerWidget* m_triggerWidget = nullptr;
    CPhysOutputWidget* m_physOutputWidget = nullptr;
    QString m_paramFileFilter;
    QString m_paramFileDir;
    QString m_didFileFilter;
    QString m_didFileDir;
    bool m_busy = false;
    int m_transactionTimeout = 10000;
    QElapsedTimer m_opTime;
    QTimer* m_processTimer = nullptr;
    ILuController m_pendingController;
    QTimer* m_connectionWatch = nullptr;
    std::vector<ILuController> m_shownConnected;
    size_t m_watchTurn = 0;
    QList<ControllerLog> m_controllerLogs;
    int m_logLimit = 500;
    bool m_logRefreshPending = false;
    bool m_closing = false;
    QString m_programFolder;
    CHelpViewer m_helpViewer;
};

} // namespace lucor
