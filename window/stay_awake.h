#pragma once

#include <memory>

class QWidget;

namespace tapsola {

// Keeps the screens awake while any hold of it lives: the desktop's idle rules (screen saver, screen lock,
// blanking, the display's power saving) are set aside, and back as soon as no hold is left. Asks the desktop
// through its own interfaces: on the session bus the freedesktop screen saver's inhibit (KDE Plasma, GNOME's
// settings daemon and most others), else GNOME's session manager, else the desktop portal; on X11 also the X
// server's own screen saver and DPMS timers, which a session without such a service (a plain window manager)
// leaves to the server; on Windows the thread's execution state. It asks once per change and wakes for nothing
// meanwhile.
class StayAwake {
public:
    StayAwake();
    ~StayAwake();
    StayAwake(const StayAwake&) = delete;
    StayAwake& operator=(const StayAwake&) = delete;

    // A reason to stay awake, for as long as it lives or until it is reset; the StayAwake must outlive it.
    class Hold {
    public:
        Hold() = default;
        Hold(Hold&& other) noexcept : owner_(other.owner_) { other.owner_ = nullptr; }
        Hold& operator=(Hold&& other) noexcept;
        ~Hold() { reset(); }

        void reset();
        explicit operator bool() const { return owner_ != nullptr; }

    private:
        friend class StayAwake;
        explicit Hold(StayAwake& owner) : owner_(&owner) {}

        StayAwake* owner_ = nullptr;
    };

    [[nodiscard]] Hold hold();
    // Held while `window` is full screen, for as long as the window lives.
    void whileFullScreen(QWidget& window);

    class Desktop; // the platform's side

private:
    void acquire();
    void release();

    int holds_ = 0;
    std::unique_ptr<Desktop> desktop_;
};

} // namespace tapsola
