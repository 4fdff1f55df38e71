#pragma once
// Asks how to meet the other machines: host a new session on a port, or join one at an address
// and port, and under which player name.

#include "platform/dx/Play.h"

#include <QAbstractSocket>
#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class TfmNetConnect;
}

namespace tank {

inline constexpr int DefaultGamePort = 47624;

struct TSaveRecord;
// The port a network save's session ran on; the default when the record names none.
quint16 SavedSessionPort(const TSaveRecord& rec);

// Why this machine could not join a network game, or could not open one on `port`, as the user
// reads it.
QString JoinFailureText(platform::dx::TJoinFailure why);
QString HostFailureText(QAbstractSocket::SocketError error, quint16 port);

class TfmNetConnect : public QDialog {
public:
    explicit TfmNetConnect(QWidget* owner);
    ~TfmNetConnect() override;

    bool Hosting() const;
    QString Address() const;
    quint16 Port() const;
    // Never empty: a blank name becomes the default.
    QString PlayerName() const;
    void SetPlayerName(const QString& name);

private:
    void updateFields();

    std::unique_ptr<Ui::TfmNetConnect> ui_;
};

}  // namespace tank
