#pragma once
// The game's options dialog: network rights of the machines in a session, player names, credits
// and difficulty, both players' keys and joysticks, performance switches and an about page. It
// only shows and collects values; its callers fill it and read it back.

#include "platform/dx/Input.h"
#include "tank/game/loop/CommonDM.h"
#include "tank/game/net/NetRoles.h"

#include <QDialog>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace Ui {
class TfmOption;
}
class QAbstractButton;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QSlider;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QToolButton;

namespace tank {

// Key names by virtual-key code: every code the settings file accepts (0 to 233) has one, so
// whatever the file binds the dialog can show and store again. 0 is "(None)".
inline constexpr int KeyNameCount = 234;
const QString& KeyNames(int code);
// The smallest code whose name is text, 0 when none is.
int KeyCodeOf(const QString& text);

// Enables or disables every control directly inside box whose "tag" property equals tag.
void EnableByTag(QGroupBox* box, bool enabled, int tag);

class TfmOption : public QDialog {
public:
    explicit TfmOption(QWidget* owner);
    ~TfmOption() override;

    // Player 0 is column 1 of the key grid, player 1 column 2; other values do nothing.
    void LoadControls(int player, const platform::dx::TDXInput& input);
    void StoreControls(int player, platform::dx::TDXInput& input) const;
    // Players beyond the fourth have no row; the machine itself comes first.
    void FillRights(const std::vector<TRightsPlayer>& players, const TPlayerRights& defaults);
    void ReadRights(std::vector<TRightsPlayer>& players, TPlayerRights& defaults) const;

    void sgControlSelectCell(int column, int row);
    // True when the key was taken by the grid.
    bool sgControlKeyDown(int key);
    void CheckBox1Enter();
    void UpDown1Changing(int position);
    void UpDown2Changing(int position);
    void tbGameSpeedChange();
    void tbNetworkSpeedChange();
    void SpeedButton1Click();
    void Label11Click();
    void Label9Click();
    void WMActivateApp();

    QTabWidget* PageControl1() const;
    QWidget* tsNetwork() const;
    QGroupBox* gbNetwork() const;
    QTableWidget* sgControl() const;
    std::array<QCheckBox*, 4> ControlChecks() const;  // CheckBox1 to CheckBox4
    // Counts from 0 down to -16: minus the joystick number its arrows set.
    QScrollBar* UpDown(int player) const;
    // The difficulty choice, 0 to 4.
    int Difficulty() const;
    void SetDifficulty(int difficulty);
    QSpinBox* udCreditCount() const;
    QLineEdit* edPlayer1() const;
    QLineEdit* edPlayer2() const;
    QCheckBox* cbShowFPS() const;
    QCheckBox* cbTimeMode() const;
    QCheckBox* cbDoDrawEx() const;
    QCheckBox* cbAutoPause() const;
    QCheckBox* cbShowMsg() const;
    QSlider* tbGameSpeed() const;
    QSlider* tbShadowAlpha() const;
    QSlider* tbNetworkSpeed() const;
    QLabel* Label12() const;
    QLabel* Label15() const;
    QPushButton* OKBtn() const;
    QPushButton* CancelBtn() const;

    struct TRightsRow {
        QToolButton* Player;
        QCheckBox* JoinP1;
        QCheckBox* JoinP2;
        QCheckBox* AcceptMsg;
    };
    std::array<TRightsRow, 5> RightsRows{};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void setCell(int row, int column, const QString& text);
    QString cellText(int row, int column) const;

    std::unique_ptr<Ui::TfmOption> ui_;
};

// The dialog filled from the settings and their two input objects, and read back into them.
void FillOptions(TfmOption& dialog, const TGameSettings& s);
void ReadOptions(const TfmOption& dialog, TGameSettings& s);

// The first IPv4 address of this machine that is not a loopback, empty when there is none.
QString LocalAddress();

}  // namespace tank
