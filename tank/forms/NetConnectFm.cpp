/*
 * Holds the connect dialog and the texts and port that network start-up uses around it. The dialog
 * keeps its address field and OK button in step with the host/join choice through updateFields,
 * which runs once at construction and again on each toggle or address edit. Callers read Hosting,
 * Address, Port and PlayerName after it is accepted. SavedSessionPort recovers a port from a save
 * record, and the two failure functions turn join and socket errors into messages for the user.
 */
#include "tank/forms/NetConnectFm.h"

#include "tank/game/loop/CommonDM.h"
#include "ui_NetConnectFm.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace tank {

// The session name is read as a decimal port: "5000" gives 5000, while "0", "70000", other text or
// an empty name give DefaultGamePort.
quint16 SavedSessionPort(const TSaveRecord& rec) {
    bool ok = false;
    const uint port = QString::fromStdString(rec.SessionName).toUInt(&ok);
    return ok && port >= 1 && port <= 65535 ? quint16(port) : quint16(DefaultGamePort);
}

QString JoinFailureText(platform::dx::TJoinFailure why) {
    using platform::dx::TJoinFailure;
    switch (why) {
        case TJoinFailure::None:
            break;
        case TJoinFailure::NoSession:
            return QStringLiteral("找不到这个联网游戏。");
        case TJoinFailure::HostNotFound:
            return QStringLiteral("找不到游戏主机，请检查地址。");
        case TJoinFailure::Refused:
            return QStringLiteral("游戏主机拒绝连接：这个地址的这个端口上没有联网游戏。");
        case TJoinFailure::NoAnswer:
            return QStringLiteral("游戏主机没有回应。");
        case TJoinFailure::LinkBroken:
            return QStringLiteral("加入游戏时跟游戏主机的连接中断了。");
        case TJoinFailure::Full:
            return QStringLiteral("这个联网游戏的人数已满。");
        case TJoinFailure::OtherGame:
            return QStringLiteral("对方不是本游戏的主机。");
        case TJoinFailure::BrokenAnswer:
            return QStringLiteral("游戏主机的回答无法识别。");
    }
    // Reached for None and for any value outside the listed cases, giving an empty text.
    return {};
}

QString HostFailureText(QAbstractSocket::SocketError error, quint16 port) {
    switch (error) {
        case QAbstractSocket::AddressInUseError:
            return QStringLiteral("端口 %1 已经被占用。").arg(port);
        case QAbstractSocket::SocketAccessError:
            return QStringLiteral("没有权限使用端口 %1。").arg(port);
        default:
            // Every other socket error gets this general text, which still names the port.
            return QStringLiteral("无法在端口 %1 上建立联网游戏。").arg(port);
    }
}

TfmNetConnect::TfmNetConnect(QWidget* owner)
    : QDialog(owner), ui_(std::make_unique<Ui::TfmNetConnect>()) {
    ui_->setupUi(this);
    ui_->buttonBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    ui_->buttonBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(ui_->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui_->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ui_->rbHost, &QRadioButton::toggled, this, [this] { updateFields(); });
    connect(ui_->edAddress, &QLineEdit::textChanged, this, [this] { updateFields(); });
    // Sets the starting enabled state, since no signal fires for the initial values.
    updateFields();
}

TfmNetConnect::~TfmNetConnect() = default;

void TfmNetConnect::updateFields() {
    ui_->edAddress->setEnabled(!Hosting());
    // Joining needs an address, and Address is trimmed, so an address field of only spaces keeps
    // OK disabled.
    ui_->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(Hosting() || !Address().isEmpty());
}

bool TfmNetConnect::Hosting() const {
    return ui_->rbHost->isChecked();
}

QString TfmNetConnect::Address() const {
    return ui_->edAddress->text().trimmed();
}

quint16 TfmNetConnect::Port() const {
    return quint16(ui_->sePort->value());
}

QString TfmNetConnect::PlayerName() const {
    const QString name = ui_->edName->text().trimmed();
    return name.isEmpty() ? QStringLiteral("Player") : name;
}

void TfmNetConnect::SetPlayerName(const QString& name) {
    ui_->edName->setText(name);
}

}  // namespace tank
