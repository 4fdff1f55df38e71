#include "platform/keys/Keys.h"
#include "platform/output/Mapping.h"
#include "platform/output/Output.h"
#include "platform/output/XSynthesizer.h"

#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

namespace platform::output {

namespace {

constexpr int kAbsoluteMax = 65535;
constexpr std::uint16_t kMouseButtons[] = {BTN_LEFT, BTN_MIDDLE, BTN_RIGHT, BTN_SIDE, BTN_EXTRA};

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

struct EvdevFree {
    void operator()(libevdev* device) const { libevdev_free(device); }
};
struct UinputDestroy {
    void operator()(libevdev_uinput* device) const { libevdev_uinput_destroy(device); }
};

// One uinput device with its own file descriptor.
class VirtualDevice {
public:
    // Creates the device with the capabilities describe() enables; false when it cannot.
    bool create(const std::string& path, const char* name,
                const std::function<void(libevdev*)>& describe) {
        fd_ = std::make_unique<FileDescriptor>(open(path.c_str(), O_RDWR | O_CLOEXEC));
        if (fd_->get() < 0) return false;
        const std::unique_ptr<libevdev, EvdevFree> description(libevdev_new());
        libevdev_set_name(description.get(), name);
        libevdev_set_id_bustype(description.get(), BUS_VIRTUAL);
        describe(description.get());
        libevdev_uinput* created = nullptr;
        if (libevdev_uinput_create_from_device(description.get(), fd_->get(), &created) != 0) {
            return false;
        }
        device_.reset(created);
        return true;
    }

    // Failed writes are ignored, as the system ignores failed sends.
    void write(unsigned type, unsigned code, int value) {
        libevdev_uinput_write_event(device_.get(), type, code, value);
    }
    void report() { write(EV_SYN, SYN_REPORT, 0); }

    void destroy() {
        device_.reset();
        fd_.reset();
    }

private:
    // The device goes before its descriptor closes.
    std::unique_ptr<FileDescriptor> fd_;
    std::unique_ptr<libevdev_uinput, UinputDestroy> device_;
};

void describeKeyboard(libevdev* device) {
    libevdev_enable_event_type(device, EV_KEY);
    for (const keys::KeyInfo& key : keys::allKeys()) {
        if (key.evdev != 0) libevdev_enable_event_code(device, EV_KEY, key.evdev, nullptr);
    }
    libevdev_enable_event_code(device, EV_KEY, KEY_KPENTER, nullptr);
}

void describeMouse(libevdev* device) {
    libevdev_enable_property(device, INPUT_PROP_POINTER);
    libevdev_enable_event_type(device, EV_KEY);
    for (const std::uint16_t button : kMouseButtons) {
        libevdev_enable_event_code(device, EV_KEY, button, nullptr);
    }
    libevdev_enable_event_type(device, EV_REL);
    for (const unsigned axis :
         {REL_X, REL_Y, REL_WHEEL, REL_HWHEEL, REL_WHEEL_HI_RES, REL_HWHEEL_HI_RES}) {
        libevdev_enable_event_code(device, EV_REL, axis, nullptr);
    }
}

// A separate device, as pointer stacks take a device with both relative and absolute axes
// for something else. The button makes it an absolute mouse rather than a touch screen.
void describeAbsolutePointer(libevdev* device) {
    libevdev_enable_property(device, INPUT_PROP_POINTER);
    libevdev_enable_event_type(device, EV_KEY);
    libevdev_enable_event_code(device, EV_KEY, BTN_LEFT, nullptr);
    libevdev_enable_event_type(device, EV_ABS);
    const input_absinfo range{
        .value = 0, .minimum = 0, .maximum = kAbsoluteMax, .fuzz = 0, .flat = 0, .resolution = 0};
    libevdev_enable_event_code(device, EV_ABS, ABS_X, &range);
    libevdev_enable_event_code(device, EV_ABS, ABS_Y, &range);
}

class Uinput final : public UinputSynthesizer {
public:
    explicit Uinput(const std::string& path) {
        fellBack_ = !(keyboard_.create(path, "Marvokin virtual keyboard", describeKeyboard) &&
                      mouse_.create(path, "Marvokin virtual mouse", describeMouse) &&
                      pointer_.create(path, "Marvokin virtual pointer", describeAbsolutePointer));
        if (fellBack_) {
            keyboard_.destroy();
            mouse_.destroy();
            pointer_.destroy();
        }
    }

    bool fellBack() const override { return fellBack_; }

    void key(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags) override {
        const bool extended = (flags & KEYEVENTF_EXTENDEDKEY) != 0;
        const std::uint16_t code = (flags & KEYEVENTF_SCANCODE)
                                       ? detail::evdevForScanCode(scan, extended)
                                       : detail::evdevForVirtualKey(vk, extended);
        if (code == 0) return;
        const bool press = (flags & KEYEVENTF_KEYUP) == 0;
        if (fellBack_) {
            constexpr unsigned kEvdevToX = 8;
            x_.keycodeEvent(code + kEvdevToX, press);
            return;
        }
        keyboard_.write(EV_KEY, code, press ? 1 : 0);
        keyboard_.report();
    }

    void mouse(std::uint32_t flags, int dx, int dy, int data) override {
        if (fellBack_) {
            x_.mouse(flags, dx, dy, data);
            return;
        }
        if ((flags & MOUSEEVENTF_MOVE) && (flags & MOUSEEVENTF_ABSOLUTE)) {
            pointer_.write(EV_ABS, ABS_X, dx);
            pointer_.write(EV_ABS, ABS_Y, dy);
            pointer_.report();
        } else if (flags & MOUSEEVENTF_MOVE) {
            mouse_.write(EV_REL, REL_X, dx);
            mouse_.write(EV_REL, REL_Y, dy);
            mouse_.report();
        }
        // A press and a release of one button need reports of their own.
        detail::forEachButton(flags, data, [this](detail::MouseButton button, bool press) {
            mouse_.write(EV_KEY, kMouseButtons[static_cast<int>(button)], press ? 1 : 0);
            mouse_.report();
        });
        if (flags & MOUSEEVENTF_WHEEL) wheel(REL_WHEEL, REL_WHEEL_HI_RES, wheel_.add(data), data);
        if (flags & MOUSEEVENTF_HWHEEL) {
            wheel(REL_HWHEEL, REL_HWHEEL_HI_RES, hwheel_.add(data), data);
        }
    }

    void keyMessage(WindowId window, std::uint32_t message, std::uint32_t wParam,
                    std::uint32_t lParam) override {
        x_.keyMessage(window, message, wParam, lParam);
    }

    void flush() override { x_.flush(); }

private:
    void wheel(unsigned axis, unsigned hiResAxis, int notches, int delta) {
        if (notches != 0) mouse_.write(EV_REL, axis, notches);
        mouse_.write(EV_REL, hiResAxis, delta);
        mouse_.report();
    }

    VirtualDevice keyboard_;
    VirtualDevice mouse_;
    VirtualDevice pointer_;
    bool fellBack_ = false;
    detail::XSynthesizer x_;
    detail::WheelNotches wheel_;
    detail::WheelNotches hwheel_;
};

}  // namespace

std::unique_ptr<UinputSynthesizer> createUinputSynthesizer(const std::string& devicePath) {
    return std::make_unique<Uinput>(devicePath);
}

}  // namespace platform::output
