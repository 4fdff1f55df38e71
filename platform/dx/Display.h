#pragma once
// The game's display without a window: a 640x480 back buffer, its initialise/finalise/restore
// events, and presentation hooks. The window form (DisplayWidget) presents it on screen; tests
// and benchmarks draw into it offscreen.

#include "platform/dx/Surface.h"

#include <QRect>

#include <functional>
#include <map>
#include <span>

namespace platform::dx {

enum class TDXDrawNotifyType { Destroying, Initialize, Finalize, Restore };

class TCustomDXDraw {
public:
    using TNotifyEvent = std::function<void()>;
    using TNotifyCallback = std::function<void(TDXDrawNotifyType)>;

    explicit TCustomDXDraw(int width = 640, int height = 480);
    virtual ~TCustomDXDraw();
    TCustomDXDraw(const TCustomDXDraw&) = delete;
    TCustomDXDraw& operator=(const TCustomDXDraw&) = delete;

    int SurfaceWidth() const { return width_; }
    int SurfaceHeight() const { return height_; }

    // The back buffer, nullptr while not initialised.
    TDirectDrawSurface* Surface() { return initialized_ ? &surface_ : nullptr; }
    bool Initialized() const { return initialized_; }
    bool CanDraw() const { return initialized_; }

    // Initialize runs OnInitialize after the registered callbacks got the new surface; Finalize
    // runs OnFinalize before they lose it. Initialising an initialised display finalises first.
    void Initialize();
    void Finalize();
    // Tells everyone the surface content was lost (after a presentation switch).
    void Restore();

    // Presents the whole back buffer, or only the given rectangles of it.
    void Flip();
    void Flip(std::span<const QRect> rects);
    // Frames presented with something to show since the display was made.
    long long FlipCount() const { return flips_; }

    int RegisterNotifyEvent(TNotifyCallback callback);
    void UnRegisterNotifyEvent(int id);

    TNotifyEvent OnInitialize;
    TNotifyEvent OnFinalize;
    TNotifyEvent OnRestoreSurface;

protected:
    // Where the presented rectangles go; offscreen nothing happens.
    virtual void Present(std::span<const QRect> rects);

private:
    void notify(TDXDrawNotifyType type);

    int width_;
    int height_;
    bool initialized_ = false;
    long long flips_ = 0;
    TDirectDrawSurface surface_;
    std::map<int, TNotifyCallback> callbacks_;
    int nextId_ = 1;
};

}  // namespace platform::dx
