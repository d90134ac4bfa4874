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
    // Times are 32-bit counts since 2000 (they reach 2068); a clock beyond them stops at the ends,
    // far enough from the limit that adding an interval cannot overflow.
    const std::int64_t now = TimeStampsStandard ? Host.clock.StandardSecondsSince2000()
                                                : Host.clock.LocalSecondsSince2000();
    constexpr std::int64_t kLimit = std::numeric_limits<int>::max() - 2 * 86400;
    return static_cast<int>(std::clamp<std::int64_t>(now, -kLimit, kLimit));
}

void Acquisition::WatchWallClock() {
    WatchClockSteps();
    WatchDaylightSaving();
}

std::int64_t Acquisition::SavingNow() {
    // The two reads may straddle a second; savings are whole minutes everywhere.
    const std::int64_t saving =
        Host.clock.LocalSecondsSince2000() - Host.clock.StandardSecondsSince2000();
    return (saving >= 0 ? saving + 30 : saving - 30) / 60 * 60;
}

void Acquisition::WatchDaylightSaving() {
    // Once a second is enough: saving begins and ends on a whole hour. With local stamps the
    // change has just been logged as a clock step; the entry says what the step was, and after
    // which reading the stamps repeat or skip an hour. With standard stamps nothing moves, but
    // a reader comparing the files with the wall clock wants to know.
    if (SavingSeen && SecondsNow == SavingCheckedSecond) return;
    SavingCheckedSecond = SecondsNow;
    const std::int64_t saving = SavingNow();
    if (SavingSeen && saving != *SavingSeen) {
        WriteFaultLog(SummerTimeEntry(saving > *SavingSeen, ReadingIndex));
    }
    SavingSeen = saving;
}

void Acquisition::LogTimeStamps() {
    WriteFaultLog(TimeStampsEntry(TimeStampsStandard, Host.clock.ZoneName(),
                                  Host.clock.StandardOffsetSeconds(), SavingNow()));
}

void Acquisition::WatchClockSteps() {
    if (SecondsNow < 0 && !ClockBefore2000Logged) {
        ClockBefore2000Logged = true;
        WriteFaultLog("Clock before 2000");
    }
    if (!SecondSeen) {
        WallAnchor = SecondsNow;
        WallAnchorMs = ElapsedMs;
        ElapsedMsP = ElapsedMs;
        return;
    }
    // How far the wall clock has moved beyond the time that really passed since the anchor. The
    // anchor is taken at the first tick of a wall-clock second, so without a step this stays
    // within a second; the tolerance of 2 s leaves room for a tick held up for a while.
    const std::int64_t drift_ms =
        (static_cast<std::int64_t>(SecondsNow) - WallAnchor) * 1000 - (ElapsedMs - WallAnchorMs);
    if (std::llabs(drift_ms) > 2000) {
        // The wall clock shows whole seconds: now it lags its true time by the fraction of a
        // second that has passed since it last turned, which, as the anchor was taken when it
        // turned, is the elapsed time since the anchor modulo a second.
        const std::int64_t since_anchor = ElapsedMs - WallAnchorMs;
        const std::int64_t step_ms = drift_ms + since_anchor % 1000;
        std::int64_t step = (step_ms >= 0 ? step_ms + 500 : step_ms - 500) / 1000;
        // With local stamps a change of daylight saving is a step too. Measured against the
        // elapsed clock it can come out a second off (a tick held up as the hour turned), but
        // the zone's offset tells it exactly, and the entry after it names the change.
        if (SavingSeen) {
            const std::int64_t change = SavingNow() - *SavingSeen;
            if (change != 0 && std::llabs(step - change) <= 2) step = change;
        }
        WriteFaultLog(step > 0 ? "Clock set forward " + std::to_string(step) + " s"
                               : "Clock set back " + std::to_string(-step) + " s");
        // A changed clock is not elapsed time: the interval under way goes on collecting and ends
        // at the next boundary of the new clock. Nothing was skipped.
        schedule_.ClockStepped(SecondsNow, step, UpdateInt);
        WallAnchor = SecondsNow;
        WallAnchorMs = ElapsedMs;
    } else if (SecondsNow != WallAnchor) {
        WallAnchor = SecondsNow;
        WallAnchorMs = ElapsedMs;
    }
}

int Acquisition::ElapsedSeconds() {
    // Whole seconds to the nearest, the remainder carried to the next call: the seconds handed
    // out never stray more than half a second from the elapsed clock, however they are split.
    constexpr std::int64_t kMost = std::numeric_limits<int>::max() / 2;
    const std::int64_t ms = std::max<std::int64_t>(0, ElapsedMs - ElapsedMsP);
    const std::int64_t seconds = std::min((ms + 500) / 1000, kMost);
    ElapsedMsP += seconds * 1000;
    return static_cast<int>(seconds);
}

void Acquisition::ReadingScheduleStep() {
    // Frames of a polling pass still under way are in the sums, but whether every monitor
    // answered that pass is not known until it ends: a reading that falls due waits for it (at
    // most until the unit's silence limit gives up on it), and keeps the stamp of this second.
    const ReadingSchedule::Step step =
        schedule_.AtSecond(SecondsNow, UpdateInt, ReadingIndex != 0 && ReadingTime == SecondsNow);
    if (step.due) {
        if (!PollingPassOpen()) TakeReading(true);
    } else if (step.countdown) {
        CountDown(*step.countdown);
    }
}

bool Acquisition::ReadingFallsDue(int since) const {
    return schedule_.FallsDue(SecondsNow, UpdateInt, since);
}

int Acquisition::SavesPerTick() const {
    // A pass is to end within half the interval (25 ticks a second), whatever the range.
    const int monitors = std::max(1, SaveMonitorMax - SaveMonitorMin + 1);
    const int ticks = std::max(1, std::max(UpdateInt, 1) * 25 / 2);
    return (monitors + ticks - 1) / ticks;
}

bool Acquisition::PollingPassOpen() const {
    return passes_.Open(ClampAddress(MonitorMin), ClampAddress(MonitorMax));
}

void Acquisition::TakeReading(bool pass_ended) {
    const ReadingSchedule::Taken taken = schedule_.Take(UpdateInt);
    if (!pass_ended) {
        // As when the unit falls silent: the monitors of the range are marked, and the rest of
        // that pass goes to the next interval as a new one.
        passes_.GiveUp(ClampAddress(MonitorMin), ClampAddress(MonitorMax));
    }
    CountDown(0);
    ReadingTime = taken.second;
    ++ReadingIndex;
    StampReading();
    ErrorTextNext.clear();
    if (taken.start != taken.second) ErrorTextNext = "Late reading";
    if (taken.skipped) {
        ErrorTextNext = "Skipped reading";
        status_.Count(0, cells::kReadingsSkipped);
    }
    FreezeMonitorData();
    BeginSavingPass();
    Tell(&AcquisitionListener::ReadingTaken, MakeReading());
}

void Acquisition::CountDown(int seconds) {
    Time2Go = std::max(seconds, 0);
    Tell(&AcquisitionListener::CountdownChanged);
}

Reading Acquisition::MakeReading() const {
    Reading r;
    r.index = ReadingIndex;
    r.seconds = ReadingTime;
    r.date = ReadingStringDate;
    r.time = ReadingStringTime;
    r.first = ClampAddress(SaveMonitorMin);
    r.last = ClampAddress(SaveMonitorMax);
    for (int m = r.first; m <= r.last; ++m) r.status.push_back(passes_.Of(m).frozen_status);
    return r;
}

void Acquisition::StampReading() {
    // The date-and-time text is "date,time,"; the data files take the two fields apart.
    const std::string text = Seconds2String(ReadingTime);
    const auto first = text.find(',');
    ReadingStringDate = text.substr(0, first);
    ReadingStringTime.clear();
    if (first != std::string::npos) {
        const auto second = text.find(',', first + 1);
        ReadingStringTime = text.substr(
            first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    }
}

void Acquisition::TakeStopReading() {
    while (SaveMonitorIndex > 0) SaveMonitorData();
    if (!schedule_.Placed()) return;  // no tick ran: nothing was collected
    SecondsNow = GetTime();
    // A stop at or after the end of the interval under way closes it as a whole reading, with
    // the statuses it has: a monitor caught in the pass under way has missed its end.
    if (schedule_.Due() || ReadingFallsDue()) {
        schedule_.DueNow(SecondsNow, UpdateInt);
        passes_.MissedAtStop(ClampAddress(MonitorMin), ClampAddress(MonitorMax));
        TakeReading(true);
        while (SaveMonitorIndex > 0) SaveMonitorData();
        // That reading holds everything up to the stop: nothing came in after it.
        return;
    }
    // What came in since the last reading is written as a reading of part of an interval,
    // stamped with the stop's second and marked so that readers of whole intervals skip it.
    // A stop in the very second of the last reading still has that second's crossings to keep,
    // but the readers of the files drop a repeated stamp without a word: a reading is stamped
    // at the end of what it holds, and this part ends within the next second, so it takes that.
    passes_.PartAtStop(ClampAddress(MonitorMin), ClampAddress(MonitorMax));
    ReadingTime = (ReadingIndex > 0 && SecondsNow == ReadingTime) ? SecondsNow + 1 : SecondsNow;
    ++ReadingIndex;
    StampReading();
    FreezeMonitorData();
    BeginSavingPass();
    Tell(&AcquisitionListener::ReadingTaken, MakeReading());
    while (SaveMonitorIndex > 0) SaveMonitorData();
}

std::string Acquisition::ReadingReport() const {
    std::string line = "Reading " + std::to_string(ReadingIndex) + " " + ReadingStringDate + " " +
                       ReadingStringTime;
    for (int m = ClampAddress(SaveMonitorMin); m <= ClampAddress(SaveMonitorMax); ++m) {
        line += " M" + std::to_string(m) + " " + std::to_string(passes_.Of(m).frozen_status);
    }
    // What keeps readings from the files, for whoever reads these lines instead of the window.
    if (CommPort.empty()) {
        line += "; no port chosen";
    } else if (!ports_.Open()) {
        line += "; no port open (searching for " + CommPort + ")";
    }
    if (const std::string waiting = FilesWaiting(); !waiting.empty()) {
        line += "; files: " + waiting;
    }
    return line;
}

void Acquisition::BeginSavingPass() {
    SaveMonitorMin = MonitorMin;
    SaveMonitorMax = MonitorMax;
    SaveMonitorIndex = MonitorMin;
}

// One monitor of the saving pass: its frozen reading to the recorder, which writes it to its file
// or keeps it until the file takes it.
void Acquisition::SaveMonitorData() {
    try {
        SaveMonitorIndex = std::clamp(SaveMonitorIndex, SaveMonitorMin, SaveMonitorMax);
        const int m = SaveMonitorIndex;
        recorder_.Save({ReadingIndex, ReadingStringDate, ReadingStringTime,
                        passes_.Of(m).frozen_status, m, values_.Frozen(m)},
                       OutputKinds, MonitorMin, MonitorMax);
        TakeRecorderBanner();
        if (SaveMonitorIndex < SaveMonitorMax) {
            ++SaveMonitorIndex;
            return;
        }
        SaveMonitorIndex = 0;
        recorder_.WriteLeftRange(MonitorMin, MonitorMax);
        TakeRecorderBanner();
    } catch (...) {
        TakeRecorderBanner();
        WriteFaultLog("Write Data Exception");
        SaveMonitorIndex = 0;
    }
    // The pass is over: monitors that failed alike share their entries.
    WriteHeldFaults();
}

void Acquisition::TakeRecorderBanner() {
    if (std::string text = recorder_.TakeBanner(); !text.empty()) ErrorTextNext = std::move(text);
}

void Acquisition::FreezeMonitorData() {
    // The range is kept within 1..254 elsewhere; the clamp only guards the arrays.
    const int first = ClampAddress(MonitorMin);
    const int last = ClampAddress(MonitorMax);
    for (int m = first; m <= last; ++m) {
        passes_.Freeze(m);
        values_.Freeze(m);
    }
}

}  // namespace vig
