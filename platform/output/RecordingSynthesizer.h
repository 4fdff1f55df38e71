#pragma once
// An output that keeps everything it is asked to do, in order, instead of sending it.

#include "platform/output/Output.h"

#include <vector>

namespace platform::output {

struct RecordedEvent {
    enum class Kind { Key, Mouse, KeyMessage } kind;
    std::uint8_t vk = 0;
    std::uint8_t scan = 0;
    std::uint32_t flags = 0;
    int dx = 0;
    int dy = 0;
    int data = 0;
    WindowId window = 0;
    std::uint32_t message = 0;
    std::uint32_t wParam = 0;
    std::uint32_t lParam = 0;

    bool operator==(const RecordedEvent&) const = default;
};

class RecordingSynthesizer final : public Synthesizer {
public:
    void key(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags) override;
    void mouse(std::uint32_t flags, int dx, int dy, int data) override;
    void keyMessage(WindowId window, std::uint32_t message, std::uint32_t wParam,
                    std::uint32_t lParam) override;

    std::vector<RecordedEvent> events;
};

}  // namespace platform::output
