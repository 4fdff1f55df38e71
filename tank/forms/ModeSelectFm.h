#pragma once
// The menu the game starts into and its main window: single game, network game, options, exit
// and the list of saved games. Each game runs in its own modal game window; the menu hides
// meanwhile and comes back afterwards.

#include "platform/dx/Play.h"
#include "tank/game/loop/CommonDM.h"
#include "tank/game/loop/GameState.h"

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class TfmModeSelect;
}
class QLabel;
class QToolButton;

namespace tank {

class TfmModeSelect : public QWidget {
public:
    explicit TfmModeSelect(QWidget* parent = nullptr);
    ~TfmModeSelect() override;

    void bbnSimpleClick();
    void bbnNetworkClick();
    void bbnOptionClick();
    void bbnExitClick();
    void sbLoadClick();

    void sbSimpleMouseMove();
    void sbNetworkMouseMove();
    void sbOptionMouseMove();
    void sbExitMouseMove();
    void sbLoadMouseMove();
    void ImageMouseMove();

    // The settings file the options entry edits; tests point it elsewhere.
    QString SettingsFile = SettingsFileName();

    // Hosts or joins; a failure is reported to the user. Joining waits for the host's answer.
    bool OpenSession(platform::dx::TDXPlay& play, bool hosting, const QString& address,
                     quint16 port, const std::string& name);

    // True when the file was read and its game could be started.
    bool LoadSavedGame(const QString& fileName);

    QLabel* HighlightImage(int entry) const;
    QToolButton* sbSimple() const;
    QToolButton* sbLoad() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadPictures();
    void highlight(int entry, unsigned loadColor);

    std::unique_ptr<Ui::TfmModeSelect> ui_;
};

}  // namespace tank
