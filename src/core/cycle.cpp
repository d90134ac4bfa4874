// The 40 ms tick: time, the per-second work, the link, the silence limits, the reading that
// waits, the saving pass, the banner and the operator's requests. The order is deliberate: the
// seconds that passed are counted before a reading may freeze, the link is served before its
// silence is judged, and the window is refreshed after the data of this tick are in.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/acquisition.h"

namespace vig {

void Acquisition::Tick() {
    ReadClocks();
    PerSecondWork();
    // Whether this tick serves an open port, as it stood before the link was served.
    const bool port_served = !watch_.SearchAsked() && ports_.Open();
    const bool frame_received = ServeLink();
    hooks_->AfterLink(port_served);
    JudgeLink(frame_received);
    TakeDueReading();
    hooks_->AfterReadings();
    SavingStep();
    hooks_->AfterSaving();
    BannerStep();
    hooks_->AfterBanner();
    StatusResetStep();
    hooks_->AfterStatusReset();
}

void Acquisition::ReadClocks() {
    WallClockNews(clocks_.Read(host_.clock, settings_.TimeStampsStandard));
}

void Acquisition::PerSecondWork() {
    // Once at every new second of the wall clock. The seconds handed to dwell and rest are
    // elapsed seconds, and they go in before the schedule may freeze a reading: the seconds that
    // just passed belong to the interval they passed in.
    if (!clocks_.NewSecond()) return;
    RcvDwell(clocks_.ElapsedSeconds());
    // A saving pass still under way when the next reading falls due (a short interval, a slow
    // disk) is finished first: the interval chosen is the interval recorded.
    if (saving_monitor_ > 0 && ReadingFallsDue()) {
        while (saving_monitor_ > 0) SaveMonitorData();
    }
    if (saving_monitor_ == 0) ReadingScheduleStep();
    using namespace cells;
    const int gap = clocks_.TakeLongestGap();
    status_.Set(0, kLongestTickGap, gap);
    status_.Set(0, kLongestTickGapEver, std::max(status_.At(0, kLongestTickGapEver), gap));
    const FrameScanner::ReadSizes sizes = scanner_.TakeSizes();
    status_.Set(0, kFewestBytesEver, std::min(status_.At(0, kFewestBytesEver), sizes.fewest));
    status_.SetType(0, kFewestBytesEver, kTypeMinimum);
    status_.Set(0, kFewestBytes, sizes.fewest);
    status_.SetType(0, kFewestBytes, kTypeMinimum);
    status_.Set(0, kMostBytes, sizes.most);
    status_.Set(0, kMostBytesEver, std::max(status_.At(0, kMostBytesEver), sizes.most));
}

// Dwell and rest of the range, by the seconds the elapsed clock handed out.
void Acquisition::RcvDwell(int seconds) {
    values_.AddSeconds(settings_.MonitorMin, settings_.MonitorMax, seconds);
    Tell(&AcquisitionListener::DwellCounted);
}

bool Acquisition::ServeLink() {
    if (watch_.SearchAsked()) {
        // A search may block for a while, so the operator sees "Port Search" first.
        if (settings_.CommPort.empty() || banner_.Shown() == "Port Search") {
            SetSerialPort();
            watch_.NewPort();
            status_.Count(0, cells::kPortSearches);
        } else {
            banner_.Say("Port Search");
        }
        return false;
    }
    if (!ports_.Open()) return false;
    // What the port has received since the last tick, and whether it has failed (then no more
    // will follow: the last frame before a pulled plug is judged without the next one's start).
    const std::string received = host_.serial.ReadAll();
    const bool frame_received = ScanInput(received, host_.serial.Failed());
    Transmit();
    return frame_received;
}

void Acquisition::SetSerialPort() {
    const PortSearch::Outcome outcome = ports_.Search(
        settings_.CommPort,
        [this](const std::string& received, bool failed) { ScanInput(received, failed); });
    // What the search logged is shown beside the log: the port in red on the window, a line on
    // the journal without one.
    for (const std::string& entry : faults_.Take(outcome.entries)) {
        Tell(&AcquisitionListener::PortNews, entry);
    }
    Tell(&AcquisitionListener::PortsListedChanged);
    if (outcome.open) {
        banner_.Say("");
    } else if (!settings_.CommPort.empty()) {
        banner_.Say("Port Unavailable");
    } else {
        banner_.Say("Select Port");
    }
    watch_.SearchRan();
}

void Acquisition::PortAnswers() {
    for (const std::string& entry : faults_.Take(ports_.Answered())) {
        Tell(&AcquisitionListener::PortNews, entry);
    }
}

Acquisition::LinkState Acquisition::Link() const {
    if (settings_.CommPort.empty()) return LinkState::kNoPortChosen;
    if (watch_.SearchAsked() || !ports_.Open()) return LinkState::kSearching;
    return ports_.HasAnswered() ? LinkState::kAnswering : LinkState::kOpenSilent;
}

void Acquisition::JudgeLink(bool frame_received) {
    // About 10 s without a valid frame: the port is likely not the unit's any more (or the plug
    // came out), so a new search begins.
    watch_.Served(frame_received);
    if (frame_received && !ports_.HasAnswered()) PortAnswers();

    // No polling pass closed for more than 62 ticks: the unit has stopped answering, and the
    // monitors show black until it answers again.
    if (watch_.UnitSilent()) {
        status_.Count(0, cells::kUnitSilences);
        passes_.GiveUp(settings_.MonitorMin, settings_.MonitorMax);
    }
}

void Acquisition::TakeDueReading() {
    // A reading that waits for the polling pass under way is taken once the pass has ended. A
    // pass of 32 monitors takes about 9 ticks, but a long chain or a slow converter may take
    // longer: the reading waits as long as the unit is not silent, and the silence limit closes
    // a pass that never ends (its monitors then read 50). It waits no longer than a pass can
    // still end, though: not once the port is gone, nor into the next interval (a 1 or 2 s
    // interval is shorter than the silence limit).
    if (!schedule_.Due() || saving_monitor_ != 0) return;
    if (!PollingPassOpen()) {
        TakeReading(true);
    } else if (!ports_.Open() || ReadingFallsDue(schedule_.DueStart())) {
        TakeReading(false);
    }
}

void Acquisition::SavingStep() {
    for (int saves = SavesPerTick(); saves > 0 && saving_monitor_ > 0; --saves) {
        SaveMonitorData();
    }
}

void Acquisition::BannerStep() {
    // A message on the banner stays at least 75 clock ticks unless the banner is empty, so that
    // one that comes and goes quickly can still be read.
    if (banner_.Step(clocks_.Ticks())) Tell(&AcquisitionListener::BannerChanged);
}

void Acquisition::StatusResetStep() {
    // A reset of status cells, or the saving of every table to the log, that the operator asked
    // for.
    if (status_reset_code_ != 0) StatusReset();
}

}  // namespace vig
