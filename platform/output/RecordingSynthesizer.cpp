#include "platform/output/RecordingSynthesizer.h"

namespace platform::output {

void RecordingSynthesizer::key(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags) {
    events.push_back({.kind = RecordedEvent::Kind::Key, .vk = vk, .scan = scan, .flags = flags});
}

void RecordingSynthesizer::mouse(std::uint32_t flags, int dx, int dy, int data) {
    events.push_back(
        {.kind = RecordedEvent::Kind::Mouse, .flags = flags, .dx = dx, .dy = dy, .data = data});
}

void RecordingSynthesizer::keyMessage(WindowId window, std::uint32_t message, std::uint32_t wParam,
                                      std::uint32_t lParam) {
    events.push_back({.kind = RecordedEvent::Kind::KeyMessage,
                      .window = window,
                      .message = message,
                      .wParam = wParam,
                      .lParam = lParam});
}

}  // namespace platform::output
