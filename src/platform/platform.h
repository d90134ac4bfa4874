// Everything the program needs from the machine. The acquisition model gets the serial port,
// the files and the clocks (a Machine); the window gets the controls besides (a Platform).
#pragma once

#include "platform/clock.h"
#include "platform/controls.h"
#include "platform/machine.h"

namespace vig::platform {

struct Platform {
    Controls& controls;
    Serial& serial;
    Files& files;
    Clock& clock;

    Machine machine() const { return {serial, files, clock}; }
};

}  // namespace vig::platform
