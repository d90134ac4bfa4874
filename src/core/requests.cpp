// The operator's requests that change the settings. The window works out what was asked for
// (the next interval of the list, the range one monitor wider); the model takes it, keeps what
// the range held valid and marks the settings file to be written. And the status table's resets
// and its saving to the log, done at the tick.
#include <algorithm>

#include "core/acquisition.h"

namespace vig {

void Acquisition::ChooseInterval(int seconds) {
    if (seconds == settings_.UpdateInt) return;
    settings_.UpdateInt = seconds;
    settings_unsaved_ = true;
}

void Acquisition::ChooseRange(int min, int max) {
    const int old_min = std::clamp(settings_.MonitorMin, 1, 254);
    const int old_max = std::max(std::clamp(settings_.MonitorMax, 1, 254), old_min);
    settings_.MonitorMin = min;
    settings_.MonitorMax = max;
    // A monitor entering the range starts afresh: what it held from before it left (or from
    // frames that came while it was outside) belongs to no interval of this range.
    for (int m = std::max(settings_.MonitorMin, 1); m <= std::min(settings_.MonitorMax, 254); ++m) {
        if (m < old_min || m > old_max) ClearLiveValues(m);
    }
    settings_unsaved_ = true;
}

void Acquisition::ToggleOutputKind(int kind) {
    if (kind < 0 || kind >= static_cast<int>(settings_.OutputKinds.size())) return;
    settings_.OutputKinds[kind] = !settings_.OutputKinds[kind];
    settings_unsaved_ = true;
}

void Acquisition::ToggleTimeStamps() {
    // The new base names the readings from the next tick on. In summer that moves the clock the
    // readings are named by an hour, which the schedule takes as any step of the clock: logged,
    // the interval under way ends on the new grid, nothing skipped.
    settings_.TimeStampsStandard = !settings_.TimeStampsStandard;
    settings_unsaved_ = true;
    LogTimeStamps();
}

void Acquisition::ChoosePort(int index) {
    const PortSearch::Labels& listed = ports_.Listed();
    if (index < 0 || index >= static_cast<int>(listed.size())) return;
    settings_.CommPort = listed[index].name;
    watch_.AskSearch();
    settings_unsaved_ = true;
}

void Acquisition::SearchPortAgain() {
    watch_.AskSearch();
}

void Acquisition::ClearLiveValues(int m) {
    values_.Clear(m);
    passes_.Clear(m);
}

void Acquisition::StatusReset() {
    const int code = status_reset_code_;
    if (code < 1) {
        // Save and reset: every monitor of the range gets one log entry of its table.
        const int lo = std::max(1, settings_.MonitorMin);
        const int hi = std::min(254, settings_.MonitorMax);
        for (int m = lo; m <= hi; ++m) WriteFaultLog(status_.SaveAndReset(m));
    } else {
        for (const StatusTable::Place& p : status_.Reset(code, shown_.monitor)) {
            Tell(&AcquisitionListener::StatusCellReset, p.monitor, p.row, p.column);
        }
    }
    status_reset_code_ = 0;
}

}  // namespace vig
