#include "core/acquisition.h"

#include <algorithm>
#include <string>

#include "recording/time_text.h"

namespace vig {

Acquisition::Acquisition(platform::Machine machine)
    : host_(machine),
      faults_(
          host_.files, host_.clock,
          [this] {
              // "5 Mar 10 07:04:09 ": the entry's time in the time base of the readings.
              std::string stamp = Seconds2String(GetTime());
              std::replace(stamp.begin(), stamp.end(), ',', ' ');
              return stamp;
          },
          [this](const std::string& stamp, const std::string& entry) {
              Tell(&AcquisitionListener::FaultLogged, stamp, entry);
          }) {
    // Every array is a member with fixed bounds, zero-filled by its initialiser.
    // The port's own failures (a pulled plug, a failed read) are faults of the port like those
    // of a search, and come back as often on a flaky link.
    host_.serial.SetReporter([this](const std::string& text) { ReportFault("Port", text); });
}

Acquisition::~Acquisition() {
    host_.serial.SetReporter(nullptr);
}

std::unique_ptr<Acquisition> MakeAcquisition(platform::Machine machine) {
    return std::make_unique<Acquisition>(machine);
}

}  // namespace vig
