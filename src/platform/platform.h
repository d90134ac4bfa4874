// Everything the program needs from the machine, handed to MainWindow at construction.
#pragma once

#include "platform/clock.h"
#include "platform/controls.h"
#include "platform/files.h"
#include "platform/serial.h"

namespace vig::platform {

struct Platform {
    Controls& controls;
    Serial& serial;
    Files& files;
    Clock& clock;
};

}  // namespace vig::platform
