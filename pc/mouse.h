// The mouse driver behind interrupt 33h, as a driver of the period keeps it
// in mode 13h: a 640 x 200 virtual range (two per pixel across), a show
// counter, limits, and a mickey-to-pixel ratio.
#pragma once

#include <cstdint>

struct pc_regs;

class MouseDriver {
public:
    void set_installed(bool on) {
        installed_ = on;
        if (on) reset();
    }
    bool installed() const { return installed_; }
    // Interrupt 33h. Without a driver nothing answers and the registers stay.
    void call(const pc_regs& in, pc_regs& out);

    // From the host: motion in mickeys, and the buttons held (bit 0 left, 1 right).
    void move(int mickeys_x, int mickeys_y);
    // From a host that knows where the hand is (x 0-639, y 0-199): the
    // pointer goes there, within the range the program set, as an
    // emulator's seamless mouse does.
    void place(int x, int y);
    void set_buttons(int mask) { buttons_ = mask; }

    bool visible() const { return installed_ && shown_ == 0; }
    int pixel_x() const { return x_ / 2; }  // in 320 x 200 screen pixels
    int pixel_y() const { return y_; }
    int x() const { return x_; }
    int y() const { return y_; }

private:
    void reset();
    void clamp();
    bool installed_ = false;
    int shown_ = -1;  // visible at 0
    int x_ = 320, y_ = 100;
    int xmin_ = 0, xmax_ = 639, ymin_ = 0, ymax_ = 199;
    int ratio_x_ = 8, ratio_y_ = 16;  // mickeys per 8 pixels
    int rest_x_ = 0, rest_y_ = 0;     // mickeys not yet worth a pixel
    int buttons_ = 0;
};
