// Frames per second of a busy battle in the game's loop: two full tile maps, 200 moving sprites
// of which 20 turn and fade, each frame one timer call of the loop and its drawing pass, once by
// dirty rectangles and once repainted in full every frame. First into an offscreen display, then,
// when there is an X display (tools/with-x.sh), presented in a window as the game presents.

#include "tank/game/DefineSpriteMaps.h"
#include "tank/game/GameLoop.h"
#include "tank/game/Random.h"

#include "platform/dx/DisplayWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QWindow>

#include <cstdio>
#include <ctime>
#include <vector>

using namespace tank;
using platform::dx::TDirectDrawSurface;
using platform::dx::TDXImageList;
using platform::dx::TPictureCollectionItem;

namespace {

QImage pictureOf(int width, int height, int salt, bool holes) {
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool hole = holes && ((x + y + salt) % 5 == 0);
            image.setPixel(x, y, hole ? 0 : qRgb((x * 5 + salt) & 255, (y * 3) & 255, salt & 255));
        }
    return image;
}

struct Battle {
    TDXImageList list;
    TDirectDrawSurface background;
    platform::dx::TCustomDXDraw& display;
    const bool present;
    TGameLoop loop;
    TChipsSprite* ground = nullptr;
    TChipsSprite* wall = nullptr;
    std::vector<TImageSprite*> sprites;

    Battle(platform::dx::TCustomDXDraw& output, bool presented)
        : display(output), present(presented) {
        TPictureCollectionItem& back = list.Add("Back", 16, 16);
        back.SetPicture(pictureOf(16 * 17, 16 * 4, 1, true));
        TPictureCollectionItem& shadow = list.Add("Shadow", 16, 16);
        shadow.SetPicture(pictureOf(16 * 16, 16 * 16, 2, true));
        TPictureCollectionItem& tank = list.Add("Tank", 32, 32);
        tank.SetPicture(pictureOf(32 * 28, 32 * 8, 3, true));
        background.Assign(pictureOf(128, 128, 4, false));

        loop.SetDisplay(&display);
        display.Initialize();
        loop.CreateMaps(list, false);
        loop.CreateGroundCache(display.SurfaceWidth(), display.SurfaceHeight());
        ground = loop.Ground();
        wall = loop.Walls();
        ground->SetLayerAlpha(1, 96);
        ground->Background = &background;
        TRandom r(5);
        for (int row = 0; row < 32; ++row)
            for (int col = 0; col < 42; ++col) {
                ground->PutChip(col, row, r.Random(8));
                wall->PutChip(col, row, 8 + r.Random(16));  // cover everywhere
            }
        ground->SetLayer(1);
        for (int row = 0; row < 32; ++row)
            for (int col = 0; col < 42; ++col)
                ground->PutChip(col, row, ShadowChipAt(*wall, col, row) & 255);
        ground->SetLayer(0);
        ground->BuildCache();
        for (int i = 0; i < 200; ++i) {
            auto* s = new TImageSprite(&loop.Engine());
            s->AssignImage(&tank);
            s->X = 16 + r.Random(600);
            s->Y = 16 + r.Random(440);
            s->SetZ(r.Random(3) == 0 ? 10 : r.Random(5));
            if (i < 20) {
                s->Transformed = true;
                s->Alpha = 160;
            }
            s->AnimPos = r.Random(200);
            sprites.push_back(s);
        }
        // The sprites drive where the game's input would be read, once per logic tick.
        loop.OnInput = [this] { drive(loop.Clock.TickCount); };
    }

    void drive(int t) {
        for (std::size_t i = 0; i < sprites.size(); ++i) {
            TImageSprite* s = sprites[i];
            const int dir = int(i + std::size_t(t / 60)) % 4;
            s->X += dir == 1 ? 1 : dir == 3 ? -1 : 0;
            s->Y += dir == 2 ? 1 : dir == 0 ? -1 : 0;
            if (s->Transformed) s->Angle = (s->Angle + 3) & 255;
        }
    }

    void draw() {
        loop.DrawSprites();
        if (present) {
            std::vector<QRect> rects;
            for (int i = 0; i < DirtyRects.Count(); ++i)
                rects.push_back(DirtyRects.GetRect(i).ToQRect());
            display.Surface()->EndPaint();
            display.Flip(rects);
            QCoreApplication::processEvents();
        }
        DirtyRects.Clear();
    }
};

double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// dt: game time units per frame; 20 runs a logic tick every frame, 6 is what the game's 5 ms
// timer brings at normal speed (a logic tick every third or fourth frame).
void run(const char* name, bool full, int dt, int frames, platform::dx::TCustomDXDraw& display,
         bool present = false) {
    Battle battle(display, present);
    battle.draw();
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = cpuMs();
    for (int f = 1; f <= frames; ++f) {
        battle.loop.Step(dt);
        if (full) battle.ground->InvalidateAll();
        battle.draw();
    }
    const double cpu = (cpuMs() - cpuStart) / frames;
    const double wall = double(timer.nsecsElapsed()) / 1e6 / frames;
    std::printf("%-34s %8.1f fps %8.3f ms/frame (wall %.3f ms)\n", name, 1000.0 / cpu, cpu, wall);
}

}  // namespace

int main(int argc, char** argv) {
    platform::dx::TCustomDXDraw offscreen;
    if (argc > 1) {  // one path alone, for a profiler
        run("dirty rectangles, moving each frame", false, LogicTickUnits, 3000, offscreen);
        return 0;
    }
    constexpr int kFrames = 600;
    const int timerStep = GameTimeStep(1, 5, 0);
    std::printf(
        "busy scene in the game loop: two full 42x32 maps, 200 moving sprites (20 turned, "
        "alpha 160), %d frames offscreen; figures in thread CPU time\n",
        kFrames);
    run("dirty rectangles, moving each frame", false, LogicTickUnits, kFrames, offscreen);
    run("full repaint, moving each frame", true, LogicTickUnits, kFrames, offscreen);
    run("dirty rectangles, 5 ms timer (6 units)", false, timerStep, kFrames, offscreen);
    run("full repaint, 5 ms timer (6 units)", true, timerStep, kFrames, offscreen);

    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::printf("presented on X: skipped, no DISPLAY (run it under tools/with-x.sh)\n");
        return 0;
    }
    QApplication app(argc, argv);
    platform::dx::TDXDraw window;
    window.show();
    QElapsedTimer waited;
    waited.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed())) {
        if (waited.elapsed() > 10000) {
            std::printf("presented on X: skipped, the window was never shown\n");
            return 1;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    window.Initialize();
    std::printf(
        "presented in a 640x480 window on X (%s); the X server's work is not in the CPU "
        "figure, see wall\n",
        qgetenv("DISPLAY").constData());
    run("X: dirty rectangles, moving each frame", false, LogicTickUnits, kFrames, window, true);
    run("X: full repaint, moving each frame", true, LogicTickUnits, kFrames, window, true);
    run("X: dirty rectangles, 5 ms timer", false, timerStep, kFrames, window, true);
    run("X: full repaint, 5 ms timer", true, timerStep, kFrames, window, true);
    return 0;
}
