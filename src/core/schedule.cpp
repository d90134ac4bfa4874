// The reading schedule: the grid of reading intervals, the countdown, the freeze of a reading and
// the switch between live and frozen values.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "core/acquisition.h"
#include "recording/line_layout.h"
#include "recording/time_base.h"
#include "recording/time_text.h"

namespace vig {

namespace {

int ClampAddress(int m) {
    return std::clamp(m, 1, 254);
}

}  // namespace

int Acquisition::GetTime() {
    return Clocks::WallSecond(host_.clock, settings_.TimeStampsStandard);
}

void Acquisition::WallClockNews(const Clocks::WallNews& news) {
    if (news.before_2000) WriteFaultLog("Clock before 2000");
    if (news.step) {
        const std::int64_t step = *news.step;
        WriteFaultLog(step > 0 ? "Clock set forward " + std::to_string(step) + " s"
                               : "Clock set back " + std::to_string(-step) + " s");
        // A changed clock is not elapsed time: the interval under way goes on collecting and ends
        // at the next boundary of the new clock. Nothing was skipped.
        schedule_.ClockStepped(clocks_.Second(), step, settings_.UpdateInt);
    }
    // With local stamps the change has just been logged as a clock step; the entry says what the
    // step was, and after which reading the stamps repeat or skip an hour. With standard stamps
    // nothing moves, but a reader comparing the files with the wall clock wants to know.
    if (news.saving) WriteFaultLog(SummerTimeEntry(*news.saving, latest_.index));
}

void Acquisition::LogTimeStamps() {
    WriteFaultLog(TimeStampsEntry(settings_.TimeStampsStandard, host_.clock.ZoneName(),
                                  host_.clock.StandardOffsetSeconds(),
                                  Clocks::SavingNow(host_.clock)));
}

void Acquisition::ReadingScheduleStep() {
    // Frames of a polling pass still under way are in the sums, but whether every monitor
    // answered that pass is not known until it ends: a reading that falls due waits for it (at
    // most until the unit's silence limit gives up on it), and keeps the stamp of this second.
    const ReadingSchedule::Step step =
        schedule_.AtSecond(clocks_.Second(), settings_.UpdateInt,
                           latest_.index != 0 && latest_.seconds == clocks_.Second());
    if (step.due) {
        if (!PollingPassOpen()) TakeReading(true);
    } else if (step.countdown) {
        CountDown(*step.countdown);
    }
}

bool Acquisition::ReadingFallsDue(int since) const {
    return schedule_.FallsDue(clocks_.Second(), settings_.UpdateInt, since);
}

int Acquisition::SavesPerTick() const {
    // A pass is to end within half the interval (25 ticks a second), whatever the range.
    const int monitors = std::max(1, save_last_ - save_first_ + 1);
    const int ticks = std::max(1, std::max(settings_.UpdateInt, 1) * 25 / 2);
    return (monitors + ticks - 1) / ticks;
}

bool Acquisition::PollingPassOpen() const {
    return passes_.Open(ClampAddress(settings_.MonitorMin), ClampAddress(settings_.MonitorMax));
}

void Acquisition::TakeReading(bool pass_ended) {
    const ReadingSchedule::Taken taken = schedule_.Take(settings_.UpdateInt);
    if (!pass_ended) {
        // As when the unit falls silent: the monitors of the range are marked, and the rest of
        // that pass goes to the next interval as a new one.
        passes_.GiveUp(ClampAddress(settings_.MonitorMin), ClampAddress(settings_.MonitorMax));
    }
    CountDown(0);
    latest_.seconds = taken.second;
    ++latest_.index;
    StampReading();
    banner_.Say("");
    if (taken.start != taken.second) banner_.Say("Late reading");
    if (taken.skipped) {
        banner_.Say("Skipped reading");
        status_.Count(0, cells::kReadingsSkipped);
    }
    FreezeMonitorData();
    BeginSavingPass();
    Tell(&AcquisitionListener::ReadingTaken, MakeReading());
}

void Acquisition::CountDown(int seconds) {
    countdown_ = std::max(seconds, 0);
    Tell(&AcquisitionListener::CountdownChanged);
}

Reading Acquisition::MakeReading() const {
    Reading r;
    r.index = latest_.index;
    r.seconds = latest_.seconds;
    r.date = latest_.date;
    r.time = latest_.time;
    r.first = ClampAddress(save_first_);
    r.last = ClampAddress(save_last_);
    for (int m = r.first; m <= r.last; ++m) r.status.push_back(passes_.Of(m).frozen_status);
    return r;
}

void Acquisition::StampReading() {
    // The date-and-time text is "date,time,"; the data files take the two fields apart.
    const std::string text = Seconds2String(latest_.seconds);
    const auto first = text.find(',');
    latest_.date = text.substr(0, first);
    latest_.time.clear();
    if (first != std::string::npos) {
        const auto second = text.find(',', first + 1);
        latest_.time = text.substr(
            first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    }
}

void Acquisition::TakeStopReading() {
    while (saving_monitor_ > 0) SaveMonitorData();
    if (!schedule_.Placed()) return;  // no tick ran: nothing was collected
    clocks_.ReadWall(host_.clock, settings_.TimeStampsStandard);
    // A stop at or after the end of the interval under way closes it as a whole reading, with
    // the statuses it has: a monitor caught in the pass under way has missed its end.
    if (schedule_.Due() || ReadingFallsDue()) {
        schedule_.DueNow(clocks_.Second(), settings_.UpdateInt);
        passes_.MissedAtStop(ClampAddress(settings_.MonitorMin),
                             ClampAddress(settings_.MonitorMax));
        TakeReading(true);
        while (saving_monitor_ > 0) SaveMonitorData();
        // That reading holds everything up to the stop: nothing came in after it.
        return;
    }
    // What came in since the last reading is written as a reading of part of an interval,
    // stamped with the stop's second and marked so that readers of whole intervals skip it.
    // A stop in the very second of the last reading still has that second's crossings to keep,
    // but the readers of the files drop a repeated stamp without a word: a reading is stamped
    // at the end of what it holds, and this part ends within the next second, so it takes that.
    passes_.PartAtStop(ClampAddress(settings_.MonitorMin), ClampAddress(settings_.MonitorMax));
    latest_.seconds = (latest_.index > 0 && clocks_.Second() == latest_.seconds)
                          ? clocks_.Second() + 1
                          : clocks_.Second();
    ++latest_.index;
    StampReading();
    FreezeMonitorData();
    BeginSavingPass();
    Tell(&AcquisitionListener::ReadingTaken, MakeReading());
    while (saving_monitor_ > 0) SaveMonitorData();
}

std::string Acquisition::ReadingReport() const {
    std::string line =
        "Reading " + std::to_string(latest_.index) + " " + latest_.date + " " + latest_.time;
    for (int m = ClampAddress(save_first_); m <= ClampAddress(save_last_); ++m) {
        line += " M" + std::to_string(m) + " " + std::to_string(passes_.Of(m).frozen_status);
    }
    // What keeps readings from the files, for whoever reads these lines instead of the window.
    if (settings_.CommPort.empty()) {
        line += "; no port chosen";
    } else if (!ports_.Open()) {
        line += "; no port open (searching for " + settings_.CommPort + ")";
    }
    if (const std::string waiting = FilesWaiting(); !waiting.empty()) {
        line += "; files: " + waiting;
    }
    return line;
}

void Acquisition::BeginSavingPass() {
    save_first_ = settings_.MonitorMin;
    save_last_ = settings_.MonitorMax;
    saving_monitor_ = settings_.MonitorMin;
}

// One monitor of the saving pass: its frozen reading to the recorder, which writes it to its file
// or keeps it until the file takes it.
void Acquisition::SaveMonitorData() {
    try {
        saving_monitor_ = std::clamp(saving_monitor_, save_first_, save_last_);
        const int m = saving_monitor_;
        recorder_.Save({latest_.index, latest_.date, latest_.time, passes_.Of(m).frozen_status, m,
                        values_.Frozen(m)},
                       settings_.OutputKinds, settings_.MonitorMin, settings_.MonitorMax);
        TakeRecorderBanner();
        if (saving_monitor_ < save_last_) {
            ++saving_monitor_;
            return;
        }
        saving_monitor_ = 0;
        recorder_.WriteLeftRange(settings_.MonitorMin, settings_.MonitorMax);
        TakeRecorderBanner();
    } catch (...) {
        TakeRecorderBanner();
        WriteFaultLog("Write Data Exception");
        saving_monitor_ = 0;
    }
    // The pass is over: monitors that failed alike share their entries.
    WriteHeldFaults();
}

void Acquisition::TakeRecorderBanner() {
    if (std::string text = recorder_.TakeBanner(); !text.empty()) banner_.Say(std::move(text));
}

void Acquisition::FreezeMonitorData() {
    // The range is kept within 1..254 elsewhere; the clamp only guards the arrays.
    const int first = ClampAddress(settings_.MonitorMin);
    const int last = ClampAddress(settings_.MonitorMax);
    for (int m = first; m <= last; ++m) {
        passes_.Freeze(m);
        values_.Freeze(m);
    }
}

}  // namespace vig
