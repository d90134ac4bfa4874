#include "core/acquisition.h"

namespace vig {

Acquisition::Acquisition(platform::Machine machine) : Host(machine) {
    // Every array is a member with fixed bounds, zero-filled by its initialiser.
    LastFrameMs.fill(-1);
    // The port's own failures (a pulled plug, a failed read) are faults of the port like those
    // of a search, and come back as often on a flaky link.
    Host.serial.SetReporter([this](const std::string& text) { ReportFault("Port", text); });
}

Acquisition::~Acquisition() {
    Host.serial.SetReporter(nullptr);
}

std::unique_ptr<Acquisition> MakeAcquisition(platform::Machine machine) {
    return std::make_unique<Acquisition>(machine);
}

}  // namespace vig
