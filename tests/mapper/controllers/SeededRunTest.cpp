// A long seeded run over a mixed profile, compared tick by tick with a digest recorded from an
// earlier build: speed work on the tick must not change what it sends. Relative motions within a
// tick compare by their sums, so an output path that merges them stays comparable.
//
// After an intended change of behaviour, rewrite the digest with
//   MARVOKIN_WRITE_SEEDED_RUN=<source dir>/seeded-run.digest ./engine_seeded_run_test

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "EngineFixture.h"
#include "Timer.h"

namespace {

using platform::input::VirtualJoystick;
namespace out = platform::output;

// Four virtual sticks. This count is also the range for a shift button's target joystick and for
// the stick each input change picks.
constexpr int kJoysticks = 4;
// 6000 ticks hashed in blocks of kBlock give a digest of 6000 / 200 = 30 lines.
constexpr int kTicks = 6000;
constexpr int kBlock = 200;

// Raw generator output only: its sequence is fixed by the standard, unlike the distributions.
class Dice {
public:
    explicit Dice(std::uint32_t seed) : engine_(seed) {}
    // Maps the raw 32-bit output to 0..n-1 by remainder, so n must be positive. Each call uses
    // exactly one engine step, so every call site counts towards the recorded sequence.
    int Below(int n) { return static_cast<int>(engine_() % static_cast<std::uint32_t>(n)); }
    // Chance(30) holds when the draw is 0..29, which is 30 of 100 outcomes.
    bool Chance(int percent) { return Below(100) < percent; }

private:
    std::mt19937 engine_;
};

// Out of ten draws, one gives a mouse button, one a cursor-category key with a count of 1..40 in
// the low byte, one an arrow, and seven a letter from 0x41 to 0x5A.
std::int32_t SomeKey(Dice& dice) {
    switch (dice.Below(10)) {
        case 0:
            return KeyMouseLeft + dice.Below(3);
        case 1:
            // For example, a category offset of 2 and a count of 7 packs to (KeyCategoryCursorUp +
            // 2) << 8 | 7.
            return (KeyCategoryCursorUp + dice.Below(4)) << 8 | (1 + dice.Below(40));
        case 2:
            return 0x25 + dice.Below(4);  // arrows, sent as extended keys
        default:
            return 0x41 + dice.Below(26);
    }
}

// There are 12 outcomes: 2 disabled, 2 mouse, 1 multi-input, 1 absolute, 1 shift or no-output, and
// cases 7 to 11 keyboard. Adding, removing or reordering any draw shifts every later button and
// the whole input script, so the digest must then be rewritten.
void FillButton(TJoyButton& button, Dice& dice) {
    switch (dice.Below(12)) {
        case 0:
        case 1:
            break;  // disabled
        case 2:
        case 3:
            button.Type = ButtonTypeMouse;
            button.MouseX = dice.Below(121) - 60;
            button.MouseY = dice.Below(121) - 60;
            if (dice.Chance(30)) button.WheelV = dice.Below(41) - 20;
            if (dice.Chance(20)) button.WheelH = dice.Below(41) - 20;
            if (dice.Chance(30)) button.ClickLeft = 1;
            if (dice.Chance(15)) button.Click4 = 1;
            if (dice.Chance(40)) button.Acceleration = 1.0f + dice.Below(30) * 0.1f;
            if (dice.Chance(20)) button.SpeedAdjust = 25 + dice.Below(200);
            break;
        case 4:
            button.Type = ButtonTypeMultiInput;
            button.SwitchMode = 1 + dice.Below(8);
            for (auto& input : button.Keys) {
                // The bound 1 + dice.Below(3) is drawn again on every check, so the number of keys
                // and the number of draws both come from that series. Drawing it once instead
                // would change the sequence.
                for (int k = 0; k < 1 + dice.Below(3); ++k) input[k] = SomeKey(dice);
            }
            // Delays are whole multiples of 16, from 0 to 464.
            button.Delay = 16 * dice.Below(30);
            button.HoldDuration = 16 * (1 + dice.Below(10));
            button.AnalogThreshold1 = 20 + dice.Below(40);
            button.AnalogThreshold2 = 60 + dice.Below(40);
            break;
        case 5:
            button.Type = ButtonTypeAbsoluteMouse;
            button.AbsX = static_cast<float>(dice.Below(101));
            button.AbsY = static_cast<float>(dice.Below(101));
            if (dice.Chance(50)) button.RangeX = dice.Below(50);
            if (dice.Chance(50)) button.RangeY = dice.Below(50);
            break;
        case 6:
            if (dice.Chance(30)) {
                button.Type = ButtonTypeShift;
                button.JoystickIndex = dice.Below(kJoysticks);
                button.Delay = 16 * dice.Below(5);
            } else {
                button.Type = ButtonTypeNoOutput;
            }
            break;
        default:
            button.Type = ButtonTypeKeyboard;
            for (int k = 0; k < 1 + dice.Below(3); ++k) button.Keys[0][k] = SomeKey(dice);
            break;
    }
    // Auto-repeat settings are drawn only for keyboard buttons, mouse buttons and multi-input
    // buttons with SwitchMode 1 or 2.
    if (button.Type == ButtonTypeKeyboard || button.Type == ButtonTypeMouse ||
        (button.Type == ButtonTypeMultiInput && button.SwitchMode <= 2)) {
        // 70% of these get a rate of 1..30 and the rest get -0.5f.
        if (dice.Chance(25)) button.AutoRepeat = dice.Chance(70) ? 1 + dice.Below(30) : -0.5f;
        if (dice.Chance(50)) button.AutoRepeatDelay = 16 * dice.Below(40);
    }
    if (button.Type != ButtonTypeShift && dice.Chance(8)) button.Toggle = 1;
    // Prepare runs after every field is set, so it sees the final configuration.
    button.Prepare();
}

// One line per event; relative motions of a tick are summed up to the next other event.
void AppendTick(std::string& log, const std::vector<out::RecordedEvent>& events) {
    // Example: moves (3,1) and (2,-1), then a key, then a move (4,0) give "M 5 0", the key's line,
    // and "M 4 0".
    int dx = 0;
    int dy = 0;
    const auto flushMotion = [&] {
        if (dx != 0 || dy != 0) log += "M " + std::to_string(dx) + ' ' + std::to_string(dy) + '\n';
        dx = dy = 0;
    };
    for (const out::RecordedEvent& e : events) {
        // Only events whose flags are exactly MOUSEEVENTF_MOVE merge. A mouse event that also
        // carries a wheel or click flag flushes the sum and gets its own full line.
        if (e.kind == out::RecordedEvent::Kind::Mouse && e.flags == out::MOUSEEVENTF_MOVE) {
            dx += e.dx;
            dy += e.dy;
            continue;
        }
        flushMotion();
        char line[96];
        // A line longer than 95 characters is cut off by snprintf rather than overflowing the
        // buffer.
        std::snprintf(line, sizeof line, "%d %u %u %x %d %d %d %llx %x %x\n",
                      static_cast<int>(e.kind), e.vk, e.scan, e.flags, e.dx, e.dy, e.data,
                      static_cast<unsigned long long>(e.window), e.message, e.wParam);
        log += line;
    }
    flushMotion();
}

// 64-bit FNV-1a: each byte is XORed into the hash, then multiplied by the FNV prime, starting from
// the standard offset basis.
std::uint64_t Fnv1a(const std::string& text) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

class SeededRunTest : public EngineFixture {};

TEST_F(SeededRunTest, LongRunSendsWhatItSentBefore) {
    // A fixed seed. Changing it, or the order in which buttons are filled, invalidates the
    // recorded digest.
    Dice dice(20261214);
    profile->NumberOfJoysticks = kJoysticks;
    for (int u = 0; u < kJoysticks; ++u) {
        for (TJoyButton& button : profile->Joysticks[u].Buttons) FillButton(button, dice);
    }
    std::vector<std::unique_ptr<VirtualJoystick>> sticks;
    for (int u = 0; u < kJoysticks; ++u) sticks.push_back(std::make_unique<VirtualJoystick>());
    ASSERT_EQ(DetectJoysticks(), kJoysticks);
    ResetActiveJoysticks();

    std::string digest;
    std::string block;
    int events = 0;
    // Stretches of rest, of held values and of churn, so idle skipping, held output, repeats and
    // timed multi-input steps all get their turn.
    int phase = 0;
    int phaseLeft = 0;
    for (int t = 0; t < kTicks; ++t) {
        // On tick 0 a phase is chosen at once. A phase with phaseLeft = L lasts L + 1 ticks, for
        // example 21 ticks when L is 20.
        if (phaseLeft-- <= 0) {
            phase = dice.Below(3);
            phaseLeft = 20 + dice.Below(150);
        }
        // Rest makes no changes, held makes one change on 5% of ticks, and churn makes six changes
        // every tick.
        const int changes = phase == 0 ? 0 : phase == 1 ? (dice.Chance(5) ? 1 : 0) : 6;
        for (int c = 0; c < changes; ++c) {
            VirtualJoystick& stick = *sticks[dice.Below(kJoysticks)];
            // Outcomes 2 and 3 both set a button, so half of all changes are button changes.
            switch (dice.Below(4)) {
                case 0:
                    stick.setAxis(
                        dice.Below(8),
                        dice.Chance(30) ? 0 : static_cast<std::int16_t>(dice.Below(65536) - 32768));
                    break;
                case 1:
                    stick.setHat(dice.Below(4), static_cast<std::uint8_t>(dice.Below(16)));
                    break;
                default:
                    stick.setButton(dice.Below(32), dice.Chance(50));
                    break;
            }
        }
        Tick();
        block += "tick " + std::to_string(t) + '\n';
        AppendTick(block, recorder.events);
        events += static_cast<int>(recorder.events.size());
        // Clearing the recorder means the next tick's lines hold only that tick's events.
        recorder.events.clear();
        // Profile loads the host was asked for go into the block too, so they count towards its
        // hash.
        for (const QString& name : host.loads) block += "load " + name.toStdString() + '\n';
        host.loads.clear();
        // After tick 199 this writes "200 <hash>", then after tick 399 "400 <hash>", and so on.
        if ((t + 1) % kBlock == 0) {
            char line[64];
            std::snprintf(line, sizeof line, "%d %016llx\n", t + 1,
                          static_cast<unsigned long long>(Fnv1a(block)));
            digest += line;
            block.clear();
        }
    }
    // This also holds in write mode, so a run that sends almost nothing cannot become the recorded
    // digest.
    ASSERT_GT(events, 1000) << "the run must exercise the output";

    if (const char* target = std::getenv("MARVOKIN_WRITE_SEEDED_RUN")) {
        std::ofstream(target) << digest;
        // Writing a digest skips the comparison, so a rewrite never fails against the old file.
        GTEST_SKIP() << "digest written to " << target;
    }
    std::ifstream file(SEEDED_RUN_DIGEST);
    ASSERT_TRUE(file) << SEEDED_RUN_DIGEST;
    std::stringstream expected;
    expected << file.rdbuf();
    // The first line that differs names the block of ticks to look at.
    std::istringstream want(expected.str());
    std::istringstream got(digest);
    std::string a;
    std::string b;
    // Walking the recorded lines first catches a run that is too short; the check after the loop
    // catches one that is too long.
    while (std::getline(want, a)) {
        ASSERT_TRUE(std::getline(got, b)) << "the run ended early";
        ASSERT_EQ(a, b) << "ticks up to the first number differ";
    }
    EXPECT_FALSE(std::getline(got, b)) << "the run went on longer than recorded";
}

}  // namespace
