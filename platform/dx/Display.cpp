/*
 * An offscreen display that sizes its back buffer on Initialize, announces each state change to
 * registered callbacks, and counts presented frames. Initialize always ends with Restore, and
 * Finalize undoes Initialize in reverse order; Flip forwards to the virtual Present. Callbacks run
 * in registration order, since ids only grow.
 */
#include "platform/dx/Display.h"

#include <vector>

namespace platform::dx {

TCustomDXDraw::TCustomDXDraw(int width, int height) : width_(width), height_(height) {}

TCustomDXDraw::~TCustomDXDraw() {
    // Destroying is sent even when the display was never initialised, and Finalize is not called
    // here.
    notify(TDXDrawNotifyType::Destroying);
}

void TCustomDXDraw::Initialize() {
    // Finalizing first keeps OnFinalize and the Finalize notice paired with every Initialize.
    if (initialized_) Finalize();
    surface_.SetSize(width_, height_);
    initialized_ = true;
    notify(TDXDrawNotifyType::Initialize);
    if (OnInitialize) OnInitialize();
    Restore();
}

void TCustomDXDraw::Finalize() {
    if (!initialized_) return;
    if (OnFinalize) OnFinalize();
    notify(TDXDrawNotifyType::Finalize);
    surface_.EndPaint();
    initialized_ = false;
}

void TCustomDXDraw::Restore() {
    if (!initialized_) return;
    notify(TDXDrawNotifyType::Restore);
    if (OnRestoreSurface) OnRestoreSurface();
}

void TCustomDXDraw::Flip() {
    const QRect all(0, 0, width_, height_);
    Flip(std::span<const QRect>(&all, 1));
}

void TCustomDXDraw::Flip(std::span<const QRect> rects) {
    if (!initialized_) return;
    // An empty rectangle list is still passed to Present but is not counted as a frame.
    if (!rects.empty()) ++flips_;
    Present(rects);
}

void TCustomDXDraw::Present(std::span<const QRect>) {}

int TCustomDXDraw::RegisterNotifyEvent(TNotifyCallback callback) {
    // Ids start at 1 and are never reused, so unregistering a stale id does nothing.
    const int id = nextId_++;
    callbacks_.emplace(id, std::move(callback));
    return id;
}

void TCustomDXDraw::UnRegisterNotifyEvent(int id) {
    callbacks_.erase(id);
}

void TCustomDXDraw::notify(TDXDrawNotifyType type) {
    // A callback may unregister itself; work on a copy of the list.
    std::vector<TNotifyCallback> current;
    for (const auto& [id, callback] : callbacks_) current.push_back(callback);
    // Because this is a copy, a callback unregistered during this round still runs, and one
    // registered during it does not.
    for (const auto& callback : current) callback(type);
}

}  // namespace platform::dx
