/*
 * Shows the picture through X shared-memory images on a connection separate from Qt's. Create
 * checks that the parent's pixels match QImage::Format_RGB32 and that the shared-memory extension
 * answers, then start makes the child window, its GC and a socket notifier. Place sizes the window
 * and makes the three shared segments. Put adds the changed parts to waiting_ and to each image's
 * stale region, and send repaints one free image and puts those parts; the image stays busy until
 * its completion event comes back. Any X error or broken connection ends in stop, after which
 * Place and Put do nothing.
 */
#include "platform/dx/SharedImages.h"

#include "platform/xcb/Reply.h"

#include <xcb/shape.h>
#include <xcb/shm.h>

#include <QGuiApplication>
#include <QPainter>
#include <QSocketNotifier>
#include <QTimer>
#include <QtGlobal>

#include <X11/Xlib.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>

namespace platform::dx {

using platform::xcb::Reply;

namespace {

// The parent's pixels must be laid out as QImage::Format_RGB32 is in memory.
bool rgb32Layout(xcb_connection_t* c, std::uint32_t parent) {
    // Format_RGB32 is 0xffRRGGBB as a 32-bit word, which puts the bytes in memory as B, G, R, X
    // only on a little-endian host.
    if constexpr (std::endian::native != std::endian::little) return false;
    const Reply<xcb_get_geometry_reply_t> geometry{
        xcb_get_geometry_reply(c, xcb_get_geometry(c, parent), nullptr)};
    const Reply<xcb_get_window_attributes_reply_t> attributes{
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, parent), nullptr)};
    // A missing reply means the parent cannot be used; only a depth of 24 is handled.
    if (!geometry || !attributes || geometry->depth != 24) return false;
    const xcb_setup_t* setup = xcb_get_setup(c);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
    // The depth-24 pixmap format must keep each pixel in 32 bits, matching the image rows' 4 bytes
    // a pixel.
    bool thirtyTwoBits = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == 24) thirtyTwoBits = f.data->bits_per_pixel == 32;
    if (!thirtyTwoBits) return false;
    // Finds the parent's visual among the depth-24 visuals of every screen; the masks put red,
    // green and blue where RGB32 has them. An unknown visual gives false.
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s)) {
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d)) {
            if (d.data->depth != 24) continue;
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
                if (v.data->visual_id != attributes->visual) continue;
                return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                       v.data->red_mask == 0xFF0000 && v.data->green_mask == 0xFF00 &&
                       v.data->blue_mask == 0xFF;
            }
        }
    }
    return false;
}

}  // namespace

std::unique_ptr<TSharedImages> TSharedImages::Create(std::uint32_t parent, const QImage& picture) {
    // Qt's server, which need not be $DISPLAY's (-display on the command line).
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display()) return nullptr;
    // xcb_connect returns a connection object even when it fails, and that object still has to go
    // to xcb_disconnect.
    xcb_connection_t* c = xcb_connect(XDisplayString(x11->display()), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return nullptr;
    }
    // Made before the checks, so each early nullptr return destroys it and its destructor
    // disconnects c.
    std::unique_ptr<TSharedImages> images(new TSharedImages(c, parent, picture));
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
    if (!shm || !shm->present || !rgb32Layout(c, parent)) return nullptr;
    // Only confirms that the extension answers; the version numbers are not used.
    const Reply<xcb_shm_query_version_reply_t> version{
        xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr)};
    if (!version) return nullptr;
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &xcb_shape_id);
    // The completion event's code is the extension's first event plus XCB_SHM_COMPLETION. Without
    // the shape extension the window keeps its input.
    if (!images->start(std::uint8_t(shm->first_event + XCB_SHM_COMPLETION),
                       shape && shape->present)) {
        return nullptr;
    }
    return images;
}

TSharedImages::TSharedImages(xcb_connection_t* connection, std::uint32_t parent,
                             const QImage& picture)
    : connection_(connection), parent_(parent), picture_(picture) {}

// The notifier goes first, which also drops a pending call that flush queued with it as context.
TSharedImages::~TSharedImages() {
    notifier_.reset();
    dropImages();
    if (window_ != 0) xcb_destroy_window(connection_, window_);
    if (gc_ != 0) xcb_free_gc(connection_, gc_);
    xcb_flush(connection_);
    xcb_disconnect(connection_);
}

bool TSharedImages::start(std::uint8_t completionEvent, bool shape) {
    completionEvent_ = completionEvent;
    window_ = xcb_generate_id(connection_);
    // Background pixel 0 (black). Structure notify on this window reports its destruction, which
    // comes along with its parent's.
    const std::uint32_t values[] = {0, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    const xcb_void_cookie_t made =
        xcb_create_window_checked(connection_, XCB_COPY_FROM_PARENT, window_, parent_, 0, 0, 1, 1,
                                  0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                                  XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    // window_ goes back to 0 so the destructor does not destroy an id that was never made.
    if (const Reply<xcb_generic_error_t> error{xcb_request_check(connection_, made)}) {
        window_ = 0;
        return false;
    }
    // No input region: the pointer's events and the cursor belong to the window below.
    if (shape) {
        // An empty list of rectangles leaves the window an empty input region.
        xcb_shape_rectangles(connection_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT,
                             XCB_CLIP_ORDERING_UNSORTED, window_, 0, 0, 0, nullptr);
    }
    gc_ = xcb_generate_id(connection_);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(connection_, gc_, window_, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    // Events are read only when this socket has data, and in the call that flush queues.
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_),
                                                  QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated,
                     [this] { takeEvents(xcb_poll_for_event); });
    // Sends the creation requests; a failed write clears working_, which is what start returns.
    flush();
    return working_;
}

bool TSharedImages::makeImages(QSize size) {
    // For example, 640x480 gives 1,228,800 bytes for each of the three segments.
    const qsizetype bytes = qsizetype(size.width()) * size.height() * 4;
    for (Image& image : images_) {
        const int id = shmget(IPC_PRIVATE, std::size_t(bytes), IPC_CREAT | 0600);
        if (id < 0) return false;
        void* memory = shmat(id, nullptr, 0);
        Reply<xcb_generic_error_t> error;
        if (memory != reinterpret_cast<void*>(-1)) {
            image.memory = memory;
            image.segment = xcb_generate_id(connection_);
            error.reset(xcb_request_check(
                connection_,
                xcb_shm_attach_checked(connection_, image.segment, std::uint32_t(id), 0)));
        }
        // Attached (or refused), the segment needs no name: it goes when both let go of it.
        shmctl(id, IPC_RMID, nullptr);
        // When shmat failed, memory stays null. When the attach was refused, segment is cleared so
        // that only shmdt runs later. Images made before the failure stay until dropImages.
        if (!image.memory || error) {
            if (error) image.segment = 0;
            return false;
        }
        image.view = QImage(static_cast<uchar*>(image.memory), size.width(), size.height(),
                            size.width() * 4, QImage::Format_RGB32);
        image.view.fill(Qt::black);
        // A new image is all black, so its whole target counts as stale and the next send paints
        // the picture into it.
        image.stale = target_;
    }
    return true;
}

void TSharedImages::dropImages() {
    for (Image& image : images_) {
        // The server reads an image while it carries out a put, which comes before the detach.
        if (image.segment != 0) xcb_shm_detach(connection_, image.segment);
        if (image.memory) shmdt(image.memory);
        // Resets busy too, so a put still in flight no longer holds an image.
        image = Image{};
    }
}

void TSharedImages::Place(const QRect& geometry, const QRect& target, bool visible) {
    if (!working_) return;
    // Images are made anew only when the size or the target changes; a move keeps them. Parts
    // waiting for the old images are dropped, so nothing shows until the next Put or expose.
    if (geometry.size() != geometry_.size() || target != target_) {
        dropImages();
        target_ = target;
        waiting_ = QRegion();
        // An empty geometry leaves no images, and freeImage then finds none.
        if (!geometry.isEmpty() && !makeImages(geometry.size())) {
            fail(QStringLiteral("its images could not be shared with the X server"));
            return;
        }
    }
    if (geometry != geometry_) {
        geometry_ = geometry;
        // X window sizes must be at least 1, so an empty geometry gets a 1x1 window, and the check
        // below keeps that window unmapped.
        const std::uint32_t values[] = {std::uint32_t(geometry.x()), std::uint32_t(geometry.y()),
                                        std::uint32_t(std::max(geometry.width(), 1)),
                                        std::uint32_t(std::max(geometry.height(), 1))};
        xcb_configure_window(connection_, window_,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             values);
    }
    visible = visible && !geometry.isEmpty();
    if (visible != mapped_) {
        mapped_ = visible;
        if (visible)
            xcb_map_window(connection_, window_);
        else
            xcb_unmap_window(connection_, window_);
    }
    flush();
}

// waiting_ stays non-empty only when send found no free image.
bool TSharedImages::Busy() const {
    return working_ && (!waiting_.isEmpty() || std::ranges::all_of(images_, &Image::busy));
}

bool TSharedImages::Idle() const {
    return !working_ || (waiting_.isEmpty() && std::ranges::none_of(images_, &Image::busy));
}

// Rects are clipped to the window: 10,10 100x100 in a 50x50 window becomes 10,10 40x40. Every
// image gains the part as stale, because none of them shows it yet.
void TSharedImages::Put(std::span<const QRect> rects) {
    if (!working_ || geometry_.isEmpty()) return;
    const QRect all(QPoint(), geometry_.size());
    for (const QRect& r : rects) {
        const QRect part = r.intersected(all);
        if (part.isEmpty()) continue;
        waiting_ += part;
        for (Image& image : images_) image.stale += part;
    }
    send();
}

TSharedImages::Image* TSharedImages::freeImage() {
    for (Image& image : images_)
        if (!image.busy && image.memory) return &image;
    return nullptr;
}

// One image per call. Each image repaints only its own stale parts, so a part painted here stays
// stale in the other two until each of them is used.
void TSharedImages::send() {
    Image* image = waiting_.isEmpty() ? nullptr : freeImage();
    if (!image) return;
    {
        QPainter p(&image->view);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        // A rectangle at a time: inside a clip of many rectangles the painter blends line by
        // line, which costs far more than the plain copies.
        for (const QRect& r : image->stale) {
            // Parts outside the target are not painted; the black from makeImages stays there.
            const QRect inside = r.intersected(target_);
            if (inside.isEmpty()) continue;
            p.setClipRect(inside);
            p.drawImage(target_, picture_);
        }
    }
    image->stale = QRegion();
    // Only the parts put since the last send go to the server, while the painting above may have
    // covered more.
    rects_.assign(waiting_.begin(), waiting_.end());
    waiting_ = QRegion();
    // The X protocol carries these sizes and positions in 16 bits.
    const auto width = std::uint16_t(image->view.width());
    const auto height = std::uint16_t(image->view.height());
    for (std::size_t i = 0; i < rects_.size(); ++i) {
        const QRect& r = rects_[i];
        // Only the last put of a frame reports back; the server carries them out in order.
        xcb_shm_put_image(connection_, window_, gc_, width, height, std::uint16_t(r.x()),
                          std::uint16_t(r.y()), std::uint16_t(r.width()), std::uint16_t(r.height()),
                          std::int16_t(r.x()), std::int16_t(r.y()), 24, XCB_IMAGE_FORMAT_Z_PIXMAP,
                          i + 1 == rects_.size(), image->segment, 0);
    }
    // Stays busy until the completion event for the last put clears it in completed.
    image->busy = true;
    // Before the write: it wakes the X server, which often takes this processor at once and
    // carries the frame out while this thread waits its turn to come back.
    if (OnSent) OnSent(rects_);
    flush();
}

// xcb_flush returns 0 or less when the connection broke.
void TSharedImages::flush() {
    if (xcb_flush(connection_) <= 0 || xcb_connection_has_error(connection_)) {
        fail(connectionFailure());
        return;
    }
    // A write that had to wait may have read events into xcb's queue, where the socket
    // notifier cannot see them: they are taken once this call is over.
    if (xcb_generic_event_t* queued = xcb_poll_for_queued_event(connection_)) {
        const Reply<xcb_generic_event_t> first{queued};
        // The event is copied, because Reply frees the original. With notifier_ as the context,
        // the call is dropped once the notifier is gone.
        QTimer::singleShot(0, notifier_.get(), [this, event = *first] {
            take(event);
            takeEvents(xcb_poll_for_queued_event);
        });
    }
}

// next is xcb_poll_for_event, which reads the socket, or xcb_poll_for_queued_event, which takes
// only what xcb has already read. The loop stops as soon as an event makes this stop working.
void TSharedImages::takeEvents(xcb_generic_event_t* (*next)(xcb_connection_t*)) {
    while (working_) {
        const Reply<xcb_generic_event_t> event{next(connection_)};
        if (!event) break;
        take(*event);
    }
    // A poll also returns null when the connection broke, so the error is checked here.
    if (working_ && xcb_connection_has_error(connection_)) fail(connectionFailure());
}

void TSharedImages::take(const xcb_generic_event_t& event) {
    // The top bit only marks an event sent by another client; type 0 is the error for an unchecked
    // request.
    const std::uint8_t type = event.response_type & 0x7F;
    if (type == 0) {
        fail(QStringLiteral("the X server refused one of its requests (error %1)")
                 .arg(reinterpret_cast<const xcb_generic_error_t&>(event).error_code));
    } else if (type == XCB_DESTROY_NOTIFY) {
        // The window is destroyed only together with its parent, since this code never destroys it
        // before the destructor.
        parentGone_ = true;
        stop();
    } else if (type == completionEvent_) {
        completed(reinterpret_cast<const xcb_shm_completion_event_t&>(event).shmseg);
    } else if (type == XCB_EXPOSE) {
        const auto& expose = reinterpret_cast<const xcb_expose_event_t&>(event);
        exposed_ += QRect(expose.x, expose.y, expose.width, expose.height);
        // count 0 marks the last expose of a series, so the whole series goes out in one Put.
        if (expose.count == 0) {
            const std::vector<QRect> parts(exposed_.begin(), exposed_.end());
            exposed_ = QRegion();
            Put(parts);
        }
    }
}

void TSharedImages::completed(std::uint32_t segment) {
    for (Image& image : images_) {
        // A completion for an image that is no longer busy, such as one reset by dropImages, is
        // ignored.
        if (image.segment != segment || !image.busy) continue;
        image.busy = false;
        // Parts that waited go out with the freed image before the owner hears of it.
        send();
        if (OnImageFree) OnImageFree();
        return;
    }
}

// Warns at most once, since fail and stop both return once working_ is false.
void TSharedImages::fail(const QString& why) {
    if (!working_) return;
    qWarning("The game's display goes through Qt from now on: %s.", qUtf8Printable(why));
    stop();
}

void TSharedImages::stop() {
    if (!working_) return;
    working_ = false;
    // Disabling the notifier stops all further reads; OnImageFree lets the owner see Working()
    // turn false.
    if (notifier_) notifier_->setEnabled(false);
    if (OnImageFree) OnImageFree();
}

QString TSharedImages::connectionFailure() const {
    return QStringLiteral("its connection to the X server failed (%1)")
        .arg(xcb_connection_has_error(connection_));
}

}  // namespace platform::dx
