/*
 * Shows a picture in a frameless, always-on-top window that never takes focus. PlaceImage derives
 * the size and corner from the primary screen's right and bottom edges, captured once in the
 * constructor. ShowImage loads the picture, places it and starts the close timer. The timer, a
 * left click or a failed load all end in HideImage.
 */
#include "ImageFrm.h"

#include "AppInfo.h"
#include "ui_ImageFrm.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cmath>

TImageForm* ImageForm = nullptr;

namespace {

// X windows cannot be larger; a huge ratio from a hand-edited settings file stops here.
constexpr float kLargestSide = 32767.0f;

// The result is at least 1 pixel and at most kLargestSide on each side.
int ScaledSide(int side, float scale) {
    return static_cast<int>(std::clamp(static_cast<float>(side) * scale, 1.0f, kLargestSide));
}

}  // namespace

TImagePlacement PlaceImage(QSize picture, int position, float ratio, int screenRight,
                           int screenBottom) {
    int h = picture.height();
    int w = picture.width();
    // With a zero, infinite or NaN ratio, or an empty picture, the picture keeps its own size.
    // Example: a 400 by 200 picture, a 1920 by 1080 screen and ratio 0.5 give sh 2.7 and sw 2.4,
    // so s is 2.4 and the size is 960 by 480.
    if (ratio != 0.0f && std::isfinite(ratio) && h > 0 && w > 0) {
        const float sh = static_cast<float>(screenBottom) * ratio / static_cast<float>(h);
        const float sw = static_cast<float>(screenRight) * ratio / static_cast<float>(w);
        const float s = std::min(sh, sw);
        h = ScaledSide(h, s);
        w = ScaledSide(w, s);
    }
    TImagePlacement placement{QSize(w, h), std::nullopt};
    // Positions 0 to 3 are the top-left, bottom-left, top-right and bottom-right corners, and 4 is
    // the centre.
    switch (position) {
        case 0:
            placement.topLeft = QPoint(0, 0);
            break;
        case 1:
            placement.topLeft = QPoint(0, screenBottom - h);
            break;
        case 2:
            placement.topLeft = QPoint(screenRight - w, 0);
            break;
        case 3:
            placement.topLeft = QPoint(screenRight - w, screenBottom - h);
            break;
        case 4:
            placement.topLeft = QPoint((screenRight - w) / 2, (screenBottom - h) / 2);
            break;
        // Any other position leaves topLeft empty, so ShowImage does not move the window.
        default:
            break;
    }
    return placement;
}

TImageForm::TImageForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus),
      ui_(std::make_unique<Ui::TImageForm>()) {
    ui_->setupUi(this);
    Image = ui_->Image;
    setObjectName(QStringLiteral("ImageForm"));
    // A notice: no taskbar entry, never activated by being shown.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11NetWmWindowTypeNotification);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->geometry();
        ScreenRight = desktop.x() + desktop.width();
        ScreenBottom = desktop.y() + desktop.height();
    }
    CloseTimer.setSingleShot(true);
    connect(&CloseTimer, &QTimer::timeout, this, &TImageForm::CloseTimerTimer);
}

TImageForm::~TImageForm() = default;

bool TImageForm::ShowImage(const QString& fileName, int position, int duration) {
    // The pending close is stopped so that it cannot hide the picture about to replace the one
    // shown.
    if (isVisible()) CloseTimer.stop();
    QImageReader reader(fileName);
    // The format is taken from the file's content, not its suffix.
    reader.setDecideFormatFromContent(true);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        HideImage();
        return false;
    }
    Image->setPixmap(QPixmap::fromImage(picture));
    const float ratio = AppInfo != nullptr ? AppInfo->ProfileImageFullScreenRatio : 0.0f;
    const TImagePlacement placement =
        PlaceImage(picture.size(), position, ratio, ScreenRight, ScreenBottom);
    setFixedSize(placement.size);
    // A timer of 0 ms would close the picture at once: 0 or less means until clicked.
    if (duration > 0) {
        CloseTimer.setInterval(duration);
        CloseTimer.start();
    }
    if (placement.topLeft) move(*placement.topLeft);
    show();
    raise();
    return true;
}

void TImageForm::HideImage() {
    CloseTimer.stop();
    hide();
}

void TImageForm::ImageClick() {
    HideImage();
}

void TImageForm::CloseTimerTimer() {
    HideImage();
}

void TImageForm::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) ImageClick();
    QWidget::mousePressEvent(event);
}
