// What the acquisition model runs on: the serial port, the files and the clocks. No controls:
// the model runs the same with a window or without one.
#pragma once

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/serial.h"

namespace vig::platform {

struct Machine {
    Serial& serial;
    Files& files;
    Clock& clock;
};

}  // namespace vig::platform
