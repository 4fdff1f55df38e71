#pragma once
// The profile picture: a borderless window above all others, shown for a while at one of five
// places of the screen without taking the focus from the window in front. Created once by the
// program entry and kept for the whole run.

#include <QPoint>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

namespace Ui {
class TImageForm;
}
class QLabel;

// Where the window goes and how large it is for a picture of that size: ratio 0 keeps the
// picture's size, otherwise it is scaled (aspect kept) to ratio times the screen in its limiting
// direction. Positions 0 top left, 1 bottom left, 2 top right, 3 bottom right, 4 centre; any
// other position gives no place (the window stays where it was).
struct TImagePlacement {
    QSize size;
    std::optional<QPoint> topLeft;
};
TImagePlacement PlaceImage(QSize picture, int position, float ratio, int screenRight,
                           int screenBottom);

class TImageForm : public QWidget {
    Q_OBJECT

public:
    explicit TImageForm(QWidget* parent = nullptr);
    ~TImageForm() override;

    // Shows the picture file at the position for duration ms; 0 or less keeps it until it is
    // clicked or replaced. False, with the window hidden, when the file is no readable picture.
    bool ShowImage(const QString& fileName, int position, int duration);
    void HideImage();

    // The desktop's right and bottom edges, taken when the window is made.
    int ScreenRight = 0;
    int ScreenBottom = 0;

    QLabel* Image;
    QTimer CloseTimer;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void ImageClick();
    void CloseTimerTimer();

    std::unique_ptr<Ui::TImageForm> ui_;
};

extern TImageForm* ImageForm;
