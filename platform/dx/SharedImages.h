#pragma once
// Shows a picture in an X window of its own through shared memory, on a connection of its own,
// so that no frame waits for the X server: three images take turns, and one is drawn into again
// only once the server has said it is done with it. The window is a child of the given one,
// placed over the part that shows the picture; it takes no input, so the pointer and the keys
// stay with the window below.

#include <xcb/xcb.h>

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class QSocketNotifier;

namespace platform::dx {

class TSharedImages {
public:
    // Shows picture (which must outlive this) inside the X window parent, on the X server the
    // application's windows are on; nullptr where that cannot be done this way (not on X, no
    // shared memory, colours other than 24-bit RGB).
    static std::unique_ptr<TSharedImages> Create(std::uint32_t parent, const QImage& picture);
    ~TSharedImages();
    TSharedImages(const TSharedImages&) = delete;
    TSharedImages& operator=(const TSharedImages&) = delete;

    std::uint32_t Parent() const { return parent_; }
    // Covers geometry of the parent, with the picture scaled into target (in the window's own
    // pixels) and black around it.
    void Place(const QRect& geometry, const QRect& target, bool visible);
    // Shows the given parts of the window as the picture is now; while every image is with
    // the server, the parts wait for the first to come back.
    void Put(std::span<const QRect> rects);
    // Every image is with the server: what is put now waits.
    bool Busy() const;
    // Everything put has reached the server.
    bool Idle() const;
    // False once the connection failed or the window went away; the owner shows the picture
    // another way from then on.
    bool Working() const { return working_; }
    // Stopped because the parent window was destroyed (Qt may make the window anew).
    bool ParentGone() const { return parentGone_; }

    // An image came back from the server, or this stopped working.
    std::function<void()> OnImageFree;
    // The parts of the window sent to the server with one image, as they are written to it.
    std::function<void(std::span<const QRect>)> OnSent;

private:
    struct Image {
        std::uint32_t segment = 0;
        void* memory = nullptr;
        QImage view;
        QRegion stale;  // parts that do not show the picture as it is now
        bool busy = false;
    };

    TSharedImages(xcb_connection_t* connection, std::uint32_t parent, const QImage& picture);
    bool start(std::uint8_t completionEvent, bool shape);
    bool makeImages(QSize size);
    void dropImages();
    Image* freeImage();
    void send();
    void flush();
    void takeEvents(xcb_generic_event_t* (*next)(xcb_connection_t*));
    void take(const xcb_generic_event_t& event);
    void completed(std::uint32_t segment);
    void fail(const QString& why);
    void stop();
    QString connectionFailure() const;

    xcb_connection_t* connection_;
    std::uint32_t parent_;
    const QImage& picture_;
    std::uint32_t window_ = 0;
    std::uint32_t gc_ = 0;
    std::uint8_t completionEvent_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
    // The server may fall this many frames behind (as when it waits a scheduler tick for a
    // processor on a busy machine) before the game waits for it.
    std::array<Image, 3> images_;
    QRect geometry_;
    QRect target_;
    bool mapped_ = false;
    bool working_ = true;
    bool parentGone_ = false;
    QRegion waiting_;  // put while every image was with the server
    QRegion exposed_;
    std::vector<QRect> rects_;  // kept for its capacity
};

}  // namespace platform::dx
