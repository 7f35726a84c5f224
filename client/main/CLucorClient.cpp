// Start-up, shut-down and the observer side of the main window.
#include "main/CLucorClient.h"

#include "main/CFindDlg.h"
#include "main/CPhysOutputWidget.h"
#include "main/CTriggerWidget.h"
#include "main/DeviceText.h"
#include "main/DropDownKeys.h"
#include "main/ExternalLink.h"
#include "main/FormFit.h"

#include <QAction>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QShortcut>
#include <QTimer>
#include <QUrl>

namespace lucor {

namespace {

// The interval of m_processTimer, which polls the pending transaction once BeginPolling has begun
// it.
constexpr int kPollIntervalMs = 50;
// Often enough that a lost connection shows within a second, rarely enough
// that an idle program with several connected controllers stays far below
// half a percent of a core (each look is one exchange with the worker).
constexpr int kConnectionWatchMs = 1000;
// The progress bar runs from zero to this value; BeginPolling sets it back to zero and shows it.
constexpr int kProgressRange = 1000;

} // namespace

CLucorClient::CLucorClient(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      m_callbackHandler(this), m_paramFileFilter(tr("Lucor parameter files (*.lucor_par)")),
      m_paramFileDir(QStringLiteral(".")), m_didFileFilter(tr("Lucor lighthead signature files (*.lucor_did)")),
      m_didFileDir(QStringLiteral(".")), m_programFolder(QCoreApplication::applicationDirPath())
{
    // Registered under these names so that signals carrying these types, such as the callback
    // handler's reports, can be queued.
    qRegisterMetaType<EventMessage>("lucor::EventMessage");
    qRegisterMetaType<ILuController>("lucor::ILuController");

    setupUi(this);
    KeepButtonTextsWhole(*this);

    m_triggerWidget = new CTriggerWidget(this);
    m_physOutputWidget = new CPhysOutputWidget(this);
    m_findDlg = new CFindDlg(this);
    m_triggerInputBox->layout()->addWidget(m_triggerWidget);
    // The stretch after the panel needs a box layout; with any other layout the panel is not added
    // at all.
    if (auto* box = qobject_cast<QBoxLayout*>(m_physicalOutputBox->layout())) {
        box->addWidget(m_physOutputWidget);
        box->addStretch();
    }

    // SelectedController yields a controller only when exactly one row is selected, and single
    // selection keeps that the normal case.
    m_controllersTree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_controllersTree->setColumnCount(4);
    m_controllersTree->setHeaderLabels({tr("Connection"), tr("Model"), tr("Name"), tr("Group")});
    // Widths of Connection, Model, Name and Group; the Group column is so narrow that its
    // heading's own size hint is used below instead.
    const int widths[] = {80, 80, 80, 15};
    for (int column = 0; column < 4; ++column)
        m_controllersTree->setColumnWidth(column, widths[column]);
    // Before the first search the list is as wide as its headings, the last
    // one whole; the left pane then keeps that width.
    m_controllersTree->setMinimumWidth(widths[0] + widths[1] + widths[2] +
                                       m_controllersTree->header()->sectionSizeHint(3) +
                                       2 * m_controllersTree->frameWidth());

    // Newest first until the user sorts by another column.
    m_logList->sortByColumn(0, Qt::DescendingOrder);
    // Each column as wide as its longest text, so that no value is cut.
    m_logList->header()->setStretchLastSection(false);
    m_logList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    m_lastOpTime->setText(tr("0 [ms]"));
    QPalette tablePalette = m_statusTable->palette();
    // The table's base takes the window's colour, so its cells sit on the dialog's own background
    // rather than the colour of an editable view.
    tablePalette.setColor(QPalette::All, QPalette::Base, palette().color(QPalette::Window));
    m_statusTable->setPalette(tablePalette);
    ResetStatusView();
    m_progressBar->setRange(0, kProgressRange);
    m_progressBar->hide();
    // Both timers are only created here: BeginPolling starts the process timer, and ShowRowStates
    // starts and stops the connection watch.
    m_processTimer = new QTimer(this);
    m_processTimer->setInterval(kPollIntervalMs);
    m_connectionWatch = new QTimer(this);
    m_connectionWatch->setInterval(kConnectionWatchMs);

    // This must follow the timers' creation, since ConnectSignals connects their timeouts.
    ConnectSignals();
    InstallShortcuts();

    // The library is initialised before its API object is fetched; the handle may still be null,
    // so each use below is guarded.
    InitLucorAPI();
    m_api = GetLucorAPI();
    if (!m_api.IsNull())
        m_version->setText(FromDevice(m_api.GetAPIVersion()));

    // Return and Enter send, but only while Send itself could be clicked.
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(QKeySequence(key), m_sendButton);
        // Window context lets the keys send from any field of the window, not only while the
        // button has focus.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &CLucorClient::OnSendController);
    }
    KeepPickKeysInDropDowns(*this);

    connect(&m_callbackHandler, &CCallbackEventHandler::Connect, this, &CLucorClient::OnConnect);
    connect(&m_callbackHandler, &CCallbackEventHandler::Disconnect, this, &CLucorClient::OnDisconnect);
    connect(&m_callbackHandler, &CCallbackEventHandler::LogEventMessage, this, &CLucorClient::OnLog);
    // Reports reach the window only through this callback; with no API, nothing is registered.
    if (!m_api.IsNull())
        m_api.RegisterCallback(m_callbackHandler.GetCallbackEvent());

    m_controllerLogs.clear();
    m_logLimit = 500;
    // This first call runs with no row selected, so only Find is enabled and every controller
    // action and both pages are off.
    UpdateControllerActions();
}

CLucorClient::~CLucorClient()
{
    // The worker stops first, so no report can reach the bridge while it is
    // destroyed; the callback is never unregistered.
    ExitLucorAPI();
}

void CLucorClient::ConnectSignals()
{
    connect(m_findButton, &QPushButton::clicked, this, &CLucorClient::OnFindAllControllers);
    connect(m_setIpButton, &QPushButton::clicked, this, &CLucorClient::OnSetIpController);
    connect(m_controllersTree, &QTreeWidget::itemSelectionChanged, this, &CLucorClient::OnSelectionChanged);
    connect(m_connectButton, &QPushButton::clicked, this, &CLucorClient::OnConnectController);
    connect(m_disconnectButton, &QPushButton::clicked, this, &CLucorClient::OnDisconnectController);
    connect(m_readButton, &QPushButton::clicked, this, &CLucorClient::OnReadController);
    connect(m_detectDidButton, &QPushButton::clicked, this, &CLucorClient::OnDetectLighthead);
    connect(m_sendButton, &QPushButton::clicked, this, &CLucorClient::OnSendController);
    connect(m_broadcastButton, &QPushButton::clicked, this, &CLucorClient::OnBroadcast);
    connect(m_processTimer, &QTimer::timeout, this, &CLucorClient::OnProcessTimer);
    connect(m_connectionWatch, &QTimer::timeout, this, &CLucorClient::OnConnectionWatch);
    connect(m_helpButton, &QPushButton::clicked, this, &CLucorClient::OnHelp);
    connect(m_checkParamsButton, &QPushButton::clicked, this, &CLucorClient::OnCheckParams);
    connect(m_firmwareUpdateButton, &QPushButton::clicked, this, &CLucorClient::OnFirmwareUpdate);
    connect(m_logSaveButton, &QPushButton::clicked, this, &CLucorClient::OnLogSaveButton);
    connect(m_logResetButton, &QPushButton::clicked, this, &CLucorClient::OnLogResetButton);
    connect(m_logPriorityBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CLucorClient::OnLogPriorityChanged);
    connect(m_loadDidButton, &QPushButton::clicked, this, &CLucorClient::OnLoadLightheadDef);
    connect(m_openButton, &QPushButton::clicked, this, &CLucorClient::OnOpenParams);
    connect(m_saveButton, &QPushButton::clicked, this, &CLucorClient::OnSaveParams);
    connect(m_modeCB, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CLucorClient::OnModeChanged);
    // The logo's link opens outside the program, and the user is told when
    // nothing can open it.
    label_8->setOpenExternalLinks(false);
    connect(label_8, &QLabel::linkActivated, this, [this](const QString& link) { OpenExternalLink(QUrl(link), this); });
}

void CLucorClient::InstallShortcuts()
{
    // A button's shortcut clicks it only while it is enabled, so F5 reads under the same rules as
    // the button.
    m_readButton->setShortcut(QKeySequence(Qt::Key_F5));

    struct Entry
    {
        const char* text;
        Qt::Key key;
        void (CLucorClient::*slot)();
    };
    // Each entry becomes an action on the window; ApplicationShortcut lets F1, F3 and F4 fire
    // while any window of the program is active.
    const Entry entries[] = {{"UdpDlg", Qt::Key_F3, &CLucorClient::OnUdpDlg},
                             {"DidDlg", Qt::Key_F4, &CLucorClient::OnShowDid},
                             {"HelpDlg", Qt::Key_F1, &CLucorClient::OnHelp}};
    for (const Entry& entry : entries) {
        auto* action = new QAction(QString::fromLatin1(entry.text), this);
        action->setShortcut(QKeySequence(entry.key));
        action->setShortcutContext(Qt::ApplicationShortcut);
        // The slot comes from the entry's member pointer, so a new row in the table is enough for
        // a new key.
        connect(action, &QAction::triggered, this, entry.slot);
        addAction(action);
    }
}

void CLucorClient::EnablePage(int page, bool enabled)
{
    const int shown = m_tabWidget->currentIndex();
    m_tabWidget->setTabEnabled(page, enabled);
    // Enabling or disabling a tab can make the tab widget switch to another page; only then is the
    // saved one restored.
    if (m_tabWidget->currentIndex() != shown)
        m_tabWidget->setCurrentIndex(shown);
}

void CLucorClient::AttachController(ILuController controller)
{
    // A null handle, as when no single row is selected, leaves the window as the detach left it.
    if (controller.IsNull())
        return;
    // Drawing is paused while the pages and panels refill, so the window is repainted once at the
    // end.
    setUpdatesEnabled(false);
    // Every page is opened here; the list code follows each attach with UpdateControllerActions,
    // whose ShowControllerState narrows the pages to the controller's state.
    for (int page = 0; page < m_tabWidget->count(); ++page)
        EnablePage(page, true);
    FillRunningModes(controller);
    m_triggerWidget->AttachController(controller);
    m_physOutputWidget->AttachController(controller);
    ShowControllerDescription(controller);
    setUpdatesEnabled(true);
}

void CLucorClient::DetachController(ILuController controller)
{
    if (controller.IsNull())
        return;
    setUpdatesEnabled(false);
    m_modeCB->clear();
    m_triggerWidget->DetachController(controller);
    m_physOutputWidget->DetachController(controller);
    // A null handle blanks the description and lighthead pages.
    ShowControllerDescription(ILuController());
    ShowLightheadPage(ILuController());
    ResetStatusView();
    m_descBrowser->setSource(QUrl());
    setUpdatesEnabled(true);
}

void CLucorClient::ShowControllerValues(ILuController controller)
{
    // UpdateControllerActions calls this only for a selected, idle controller, so values are never
    // shown from one in mid-transaction.
    if (controller.IsNull())
        return;
    setUpdatesEnabled(false);
    m_triggerWidget->ShowControllerValues(controller);
    m_physOutputWidget->ShowControllerValues(controller);
    ShowRunningMode(controller);
    ShowStatusValues(controller);
    setUpdatesEnabled(true);
}

void CLucorClient::ApplyToController(ILuController controller)
{
    if (controller.IsNull())
        return;
    // The running mode goes in first, then the trigger and output panels write their own values.
    ApplyRunningMode(controller);
    m_triggerWidget->ApplyToController(controller);
    m_physOutputWidget->ApplyToController(controller);
}

void CLucorClient::closeEvent(QCloseEvent* event)
{
    // Set before the base handler, which calls reject(); reject closes the window only while this
    // flag is set.
    m_closing = true;
    QDialog::closeEvent(event);
}

void CLucorClient::reject()
{
    // Escape never closes the window; its close button does.
    if (m_closing)
        QDialog::reject();
}

// Left empty, so nothing that accepts the dialog closes or hides the main window.
void CLucorClient::accept()
{
}

// Connection reports change nothing here; the connection watch and each action's own refresh show
// the new states.
void CLucorClient::OnConnect(lucor::ILuController)
{
}

void CLucorClient::OnDisconnect(lucor::ILuController)
{
}

} // namespace lucor
