#pragma once
// The chat window of a network game: composes a line to one machine or to all, and keeps the
// chat history that the game window draws over the playfield.

#include "tank/game/net/ChatHistory.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Ui {
class TfmInputBox;
}
class QComboBox;
class QFrame;
class QKeyEvent;
class QPlainTextEdit;
class QPushButton;

namespace tank {

inline const QString ChatEverybody = QStringLiteral("（所有人）");

class TfmInputBox : public QDialog {
public:
    explicit TfmInputBox(QWidget* owner, TChatHistory::TClock clock = {});
    ~TfmInputBox() override;

    TChatHistory History;
    TChatPhrases Phrases;

    void AddMessage(const QString& sender, const QString& text, std::uint32_t color);
    std::vector<TChatOverlayLine> GetRecentMessages(int maxLines, int maxAge) const {
        return History.GetRecentMessages(maxLines, maxAge);
    }

    // Fills the addressees (everybody, then the remote machines, selecting `chatTarget`) and
    // picks the first phrase.
    void Prepare(const std::vector<TChatAddressee>& remotes, std::uint32_t chatTarget);
    // The chosen line after OK; the phrase moves to the top of the list.
    TChatSend Accepted();
    // Prepare, show modally, Accepted; nothing unless closed with OK.
    std::optional<TChatSend> Compose(const std::vector<TChatAddressee>& remotes,
                                     std::uint32_t chatTarget);

    void FormKeyDown(QKeyEvent* event);
    void fbShowHistoryClick();
    void fcbxPlayerMsgChange();
    void fcbxPlayerMsgKeyDown(QKeyEvent* event);
    void fmmHistoryKeyDown(QKeyEvent* event);

    QComboBox* fcbxPlayerMsg() const;
    QComboBox* fcbxPlayers() const;
    QComboBox* fccbxColor() const;
    QPushButton* fbOK() const;
    QPushButton* fbShowHistory() const;
    QFrame* fpDown() const;
    QPlainTextEdit* fmmHistory() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillColors();
    void fillPhrases();
    void selectColor(std::uint32_t color);

    std::unique_ptr<Ui::TfmInputBox> ui_;
};

}  // namespace tank
