#include "gui/SettingsForm.h"

#include "gui/CloseKeys.h"
#include "gui/WindowPlacement.h"
#include "common/ProgramInfo.h"
#include "settings/HostEntry.h"
#include "settings/SerialPortChoices.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWindow>

TSettingsForm::TSettingsForm()
    : ConnectionSettingsGroup(new QGroupBox(QStringLiteral("Connection Settings"), this)),
      COMRadioButton(new QRadioButton(QStringLiteral("&USB / RS232 on port: "), ConnectionSettingsGroup)),
      NetworkRadioButton(new QRadioButton(QStringLiteral("&Network on Host/IP:"), ConnectionSettingsGroup)),
      COMEdit(new QComboBox(ConnectionSettingsGroup)),
      IPEdit(new QLineEdit(ConnectionSettingsGroup)),
      ReconnectCheckBox(new QCheckBox(QStringLiteral("Reconnect automatically"), ConnectionSettingsGroup)),
      OKButton(new QPushButton(QStringLiteral("OK"), this)),
      CancelButton(new QPushButton(QStringLiteral("Cancel"), this)),
      kindGroup_(new QButtonGroup(this)),
      hostError_(new QLabel(this))
{
    setObjectName(QStringLiteral("SettingsForm"));
    setWindowTitle(QStringLiteral("Settings"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setModal(false);
    setFixedSize(292, 145);
    addCloseKeys(this);
    keepOnScreen(this);

    ConnectionSettingsGroup->setObjectName(QStringLiteral("ConnectionSettingsGroup"));
    ConnectionSettingsGroup->setGeometry(6, 2, 280, 104);
    COMRadioButton->setObjectName(QStringLiteral("COMRadioButton"));
    COMRadioButton->setGeometry(8, 22, 152, 22);
    NetworkRadioButton->setObjectName(QStringLiteral("NetworkRadioButton"));
    NetworkRadioButton->setGeometry(8, 50, 152, 22);
    kindGroup_->addButton(COMRadioButton);
    kindGroup_->addButton(NetworkRadioButton);

    COMEdit->setObjectName(QStringLiteral("COMEdit"));
    COMEdit->setGeometry(162, 21, 112, 24);
    COMEdit->setEditable(true);
    COMEdit->setInsertPolicy(QComboBox::NoInsert);
    // A typed name stays exactly as typed: no completion from the entries' descriptions.
    COMEdit->setCompleter(nullptr);
    const QString comHint = QStringLiteral("The number of the COM port to use ");
    COMEdit->setToolTip(comHint);
    COMEdit->setStatusTip(comHint);
    IPEdit->setObjectName(QStringLiteral("IPEdit"));
    IPEdit->setGeometry(162, 49, 112, 24);
    IPEdit->setToolTip(QStringLiteral("The Hostname or IPv4 address of the device to connect to"));
    IPEdit->setStatusTip(IPEdit->toolTip());
    ReconnectCheckBox->setObjectName(QStringLiteral("ReconnectCheckBox"));
    ReconnectCheckBox->setGeometry(8, 78, 264, 22);
    ReconnectCheckBox->setToolTip(QStringLiteral("When the link to the meter is lost, try it again every second and go on "
                                                 "logging once the same meter answers"));
    ReconnectCheckBox->setStatusTip(ReconnectCheckBox->toolTip());
    IPEdit->setPlaceholderText(QStringLiteral("host or host:port"));

    hostError_->setObjectName(QStringLiteral("HostErrorLabel"));
    hostError_->setGeometry(8, 145, 276, 0);
    hostError_->setWordWrap(true);
    hostError_->setTextFormat(Qt::PlainText);
    QPalette errorPalette = hostError_->palette();
    errorPalette.setColor(QPalette::WindowText, QColor(0xB0, 0x00, 0x20));
    hostError_->setPalette(errorPalette);
    hostError_->hide();

    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(126, 112, 75, 26);
    OKButton->setToolTip(QStringLiteral("Use the settings and close"));
    OKButton->setDefault(true);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(208, 112, 75, 26);

    // Tab goes down the dialog: each kind of connection, then its field.
    setTabOrder(COMRadioButton, COMEdit);
    setTabOrder(COMEdit, NetworkRadioButton);
    setTabOrder(NetworkRadioButton, IPEdit);
    setTabOrder(IPEdit, ReconnectCheckBox);
    setTabOrder(ReconnectCheckBox, OKButton);
    setTabOrder(OKButton, CancelButton);

    connect(OKButton, &QPushButton::clicked, this, &TSettingsForm::OKButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::hide);
    connect(IPEdit, &QLineEdit::textEdited, this, [this] { showHostError({}); });
    // Choosing a kind of connection (Alt+U, Alt+N or a click) goes on in its field, its text selected.
    connect(COMRadioButton, &QRadioButton::clicked, this, [this] {
        COMEdit->setFocus(Qt::ShortcutFocusReason);
        COMEdit->lineEdit()->selectAll();
    });
    connect(NetworkRadioButton, &QRadioButton::clicked, this, [this] {
        IPEdit->setFocus(Qt::ShortcutFocusReason);
        IPEdit->selectAll();
    });
    // An entry shows the port with its description; choosing it puts just the port's name in the edit.
    connect(COMEdit, &QComboBox::activated, this, [this](int index) { COMEdit->setEditText(COMEdit->itemData(index).toString()); });
    // A port's name under /dev/serial/by-id/ is longer than the edit: the tooltip shows it whole.
    connect(COMEdit, &QComboBox::editTextChanged, this,
            [this, comHint](const QString &port) { COMEdit->setToolTip(port.isEmpty() ? comHint : comHint + QLatin1Char('\n') + port); });
}

void TSettingsForm::present(const ConnectionSettings &settings, QWidget &mainWindow)
{
    fill(settings);
    create();
    windowHandle()->setTransientParent(mainWindow.windowHandle());
    // Down and to the right of the main window's corner, as the logger settings dialog.
    move(mainWindow.pos() + QPoint(45, 45));
    // The keyboard starts in the field of the connection in use.
    QWidget *field = settings.ConnectionKind == Serial ? static_cast<QWidget *>(COMEdit) : IPEdit;
    field->setFocus(Qt::OtherFocusReason);
    IPEdit->selectAll();
    COMEdit->lineEdit()->selectAll();
    show();
    raise();
    activateWindow();
}

void TSettingsForm::fill(const ConnectionSettings &settings)
{
    presented_ = settings;
    // Neither button stays selected for a kind that names no transport.
    kindGroup_->setExclusive(false);
    COMRadioButton->setChecked(settings.ConnectionKind == Serial);
    NetworkRadioButton->setChecked(settings.ConnectionKind == Network);
    kindGroup_->setExclusive(true);

    COMEdit->clear();
    for (const SerialPortChoice &choice : serialPortChoices(detectedSerialPorts(), stablePortLinks(StablePortFolder)))
        COMEdit->addItem(choice.text, choice.port);
    // The list is as wide as its longest entry; the edit keeps its place in the dialog.
    COMEdit->view()->setMinimumWidth(qMax(0, COMEdit->view()->sizeHintForColumn(0)));
    COMEdit->setEditText(settings.strCOMPort);
    IPEdit->setText(hostEntryText(settings.strTCPHost, settings.iTCPPort));
    ReconnectCheckBox->setChecked(settings.reconnect);
    showHostError({});
}

void TSettingsForm::showHostError(const QString &error)
{
    hostError_->setText(error);
    hostError_->setVisible(!error.isEmpty());
    const int height = error.isEmpty() ? 0 : hostError_->heightForWidth(hostError_->width()) + 6;
    hostError_->resize(hostError_->width(), height);
    setFixedSize(292, 145 + height);
}

void TSettingsForm::OKButtonClick()
{
    ConnectionSettings chosen = presented_;
    chosen.ConnectionKind = COMRadioButton->isChecked() ? Serial : Network;
    chosen.strCOMPort = COMEdit->currentText();
    chosen.reconnect = ReconnectCheckBox->isChecked();
    // The host field may stay empty while the serial port is in use; anything typed must name a host.
    if (chosen.ConnectionKind == Network || !IPEdit->text().trimmed().isEmpty()) {
        const HostEntry entry = readHostEntry(IPEdit->text());
        if (!entry.error.isEmpty()) {
            showHostError(entry.error);
            IPEdit->setFocus();
            IPEdit->selectAll();
            return;
        }
        chosen.strTCPHost = entry.host;
        chosen.iTCPPort = entry.port.value_or(ProgramInfo::DefaultTcpPort);
    } else {
        chosen.strTCPHost.clear();
    }
    emit settingsChosen(chosen);
    hide();
}
