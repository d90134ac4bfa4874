/*
 * Keeps the running figures behind a rig's status page and assembles them into a StatusSnapshot
 * when asked. The board listens to the Acquisition, whose events feed the crossings, hourly bins,
 * reading times and log tail, while Watch, run at each counted dwell and each snapshot, records
 * when a fault began. Spans are kept in elapsed milliseconds and become Unix times only by
 * subtraction from the present wall clock, so a clock step does not distort how long something has
 * lasted. Snapshot itself moves this state on, and nothing here takes a lock, so calls must not
 * overlap.
 */
#include "status/status_board.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <utility>

#include "link/status_cells.h"
#include "recording/system_reason.h"
#include "status/mirror_status.h"

namespace vig::status {

namespace {

// Seconds from 1970 to 2000, both UTC.
constexpr std::int64_t kUnix2000 = 946684800;

constexpr std::int64_t kHourMs = 3600 * 1000;

std::uint64_t Total(const Acquisition& model, Cell cell) {
    return model.Table().LinkTotal(cell);
}

// The remainder of a negative number is negative in C++, and the first hours of the history are
// negative soon after the start. In a ring of 24, hour -1 gives -1 + 24 = 23.
std::size_t Slot(std::int64_t hour) {
    return static_cast<std::size_t>(((hour % kHistoryHours) + kHistoryHours) % kHistoryHours);
}

// Rounds down where plain division rounds towards zero: for -1 and 3600 the quotient is 0 with a
// remainder and differing signs, so the result is -1.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

// Bytes as a person reads them: "523.4 MB", "1 GB".
std::string ByteText(std::uint64_t n) {
    static constexpr const char* kUnits[] = {"bytes", "KB", "MB", "GB", "TB"};
    if (n < 1000) return std::to_string(n) + " bytes";
    double v = static_cast<double>(n);
    std::size_t i = 0;
    // Units go by 1000: 523400000 is divided twice to 523.4 and shown in MB. The bound on i keeps
    // larger values in TB.
    while (v >= 1000 && i + 1 < std::size(kUnits)) {
        v /= 1000;
        ++i;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    std::string text = buf;
    if (text.ends_with(".0")) text.resize(text.size() - 2);  // "1 GB", not "1.0 GB"
    return text + " " + kUnits[i];
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    // substr stops at the end of a short text, so an entry shorter than the prefix simply compares
    // unequal.
    return s.substr(0, prefix.size()) == prefix;
}

// Rests on the exact wording of the log entry: if that changes where it is logged, FaultLogged no
// longer marks a clock step.
bool IsClockStep(std::string_view entry) {
    return StartsWith(entry, "Clock set forward ") || StartsWith(entry, "Clock set back ");
}

}  // namespace

StatusBoard::StatusBoard(Acquisition& model, std::string version, std::string rig_name,
                         FreeSpace free_space)
    : model_(model),
      version_(std::move(version)),
      rig_name_(std::move(rig_name)),
      free_space_(std::move(free_space)),
      start_ms_(model.Machine().clock.ElapsedMilliseconds()) {
    // The first hour of the history is the wall clock's hour under way.
    const std::int64_t unix_now = UnixNow();
    // Started 20 minutes into a UTC hour, the anchor lies 1200 s, or 1200000 ms, before start_ms_.
    // Hour 0 is then the hour under way, and later hours are counted from here by the elapsed
    // clock alone.
    hour_anchor_ms_ = start_ms_ - (unix_now - FloorDiv(unix_now, 3600) * 3600) * 1000;
    hour_ = AdvanceHours(start_ms_);
    // -1 stands for no crossing yet, as 0 can be a real elapsed time.
    last_crossing_ms_.fill(-1);
    for (int m = 1; m < static_cast<int>(kAddresses); ++m) {
        // Passes missed before the board existed must not count in its first reading.
        missed_at_reading_[m] = model_.Table().PassesMissedTotal(m);
    }
    // Registered last, when the figures the events build on are set.
    model_.AddListener(*this);
}

StatusBoard::~StatusBoard() {
    model_.RemoveListener(*this);
}

std::int64_t StatusBoard::NowMs() {
    return model_.Machine().clock.ElapsedMilliseconds();
}

std::int64_t StatusBoard::UnixNow() {
    platform::Clock& clock = model_.Machine().clock;
    // Standard time less its offset is UTC. In a zone one hour ahead, 3600 s - 3600 s = 0, which
    // is 2000-01-01 00:00 UTC.
    return clock.StandardSecondsSince2000() - clock.StandardOffsetSeconds() + kUnix2000;
}

// Must run before a slot is used for a new hour, or that slot still holds counts from one round of
// the ring ago. Going from hour 5 to 7 empties the slots of 6 and 7. The hour never goes back: an
// earlier ms returns the hour already reached.
std::int64_t StatusBoard::AdvanceHours(std::int64_t ms) {
    const std::int64_t hour = FloorDiv(ms - hour_anchor_ms_, kHourMs);
    if (hour > hour_) {
        // Every hour passed since the last one counted starts empty; more than a whole ring of
        // them empties the ring once.
        const std::int64_t last = std::min(hour, hour_ + kHistoryHours);
        for (std::int64_t h = hour_ + 1; h <= last; ++h) {
            for (auto& bins : hourly_) bins[Slot(h)] = 0;
        }
        hour_ = hour;
    }
    return hour_;
}

void StatusBoard::TubeDecoded(int monitor, int tube, const Array1<int, kBeams>& counts,
                              int /*position*/, const Array1<int, kBeams>& /*moves*/,
                              int /*move_position*/) {
    // Both numbers index the arrays below, so a frame outside their range is dropped.
    if (monitor < 1 || monitor >= static_cast<int>(kAddresses) || tube < 1 || tube > kTubes) {
        return;
    }
    // The tube's total since the last reading: it grows by the frame's crossings, and starts
    // again from 0 after a reading.
    int& seen = tube_seen_[monitor][tube];
    const int total = std::max(counts[0], 0);
    // With 12 seen, a total of 15 adds 3. A following total of 4 is below what was seen, so the
    // count has restarted and all 4 are new.
    const int added = total >= seen ? total - seen : total;
    seen = total;
    // Leaves before the time is stored, so a frame without new crossings does not end a monitor's
    // silence.
    if (added == 0) return;
    const std::int64_t ms = model_.Time().ElapsedMs();
    last_crossing_ms_[monitor] = ms;
    std::uint32_t& bin = hourly_[monitor][Slot(AdvanceHours(ms))];
    // The sum is made in 64 bits and held at the largest 32-bit value, so a full bin stays full
    // instead of wrapping to a small number.
    bin = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{bin} + static_cast<std::uint64_t>(added),
                                std::numeric_limits<std::uint32_t>::max()));
}

void StatusBoard::DwellCounted() {
    // Checking at each dwell gives a fault its start time even when nobody asks for a snapshot.
    Watch(NowMs());
}

// Keeps the moment a fault began: marking it again while active does not move that moment, and
// clearing it lets the next occurrence start afresh.
void StatusBoard::Mark(RigFaultKind kind, bool active, std::int64_t now) {
    auto& since = fault_since_ms_[static_cast<std::size_t>(kind)];
    if (!active) {
        since.reset();
    } else if (!since) {
        since = now;
    }
}

void StatusBoard::Watch(std::int64_t now) {
    const Acquisition& w = model_;
    const Recorder& files = w.DataFiles();
    if (free_space_ && files.Folder() &&
        (!free_checked_ms_ || now - *free_checked_ms_ >= kFreeSpaceEveryMs)) {
        // Between checks, the tests below go on using the last figure.
        free_checked_ms_ = now;
        free_bytes_ = free_space_(*files.Folder());
    }
    const bool waiting = files.AnyWaiting();
    // Compared below as text with SystemReason, so the recorder's reason must be worded by the
    // same function to match. It counts only while lines are waiting.
    const std::string& why = files.FailureReason();
    // The same test as link_open in Snapshot; the two must agree, or the page could show an open
    // link beside this fault.
    Mark(RigFaultKind::kLinkClosed, !(w.Ports().Open() && !w.Watch().SearchAsked()), now);
    Mark(RigFaultKind::kFilesWaiting, waiting, now);
    // The folder refused the lines: a read-only mount, or a folder the program may not write.
    Mark(RigFaultKind::kFolderReadOnly,
         waiting && (why == SystemReason(EROFS) || why == SystemReason(EACCES) ||
                     why == SystemReason(EPERM)),
         now);
    // Nothing free for the program, or a write refused for want of room (a disk can have a few
    // bytes free and no room for a reading's lines, and a quota is full before its disk).
    Mark(RigFaultKind::kDiskFull,
         (free_bytes_ && *free_bytes_ == 0) ||
             (waiting && (why == SystemReason(ENOSPC) || why == SystemReason(EDQUOT))),
         now);
    // Free space not yet known marks nothing.
    Mark(RigFaultKind::kLowSpace, free_bytes_ && *free_bytes_ < kLowSpaceBytes, now);
    // No condition ends a clock step, so it expires by age. FaultLogged sets it.
    auto& step = fault_since_ms_[static_cast<std::size_t>(RigFaultKind::kClockStepped)];
    if (step && now - *step >= kClockStepShownMs) step.reset();
}

std::vector<RigFault> StatusBoard::Faults(std::int64_t now, std::int64_t unix_now,
                                          const Recorder::Waiting& waiting) const {
    const Acquisition& w = model_;
    std::vector<RigFault> faults;
    for (const RigFaultKind kind : kRigFaultKinds) {
        const auto& since = fault_since_ms_[static_cast<std::size_t>(kind)];
        if (!since) continue;
        RigFault f;
        f.kind = kind;
        // A fault begun at 30000 ms and seen at 90000 has lasted 60000 ms: f.since is unix_now -
        // 60 and f.for_seconds is 60.0.
        const std::int64_t lasted = std::max<std::int64_t>(now - *since, 0);
        f.since = unix_now - lasted / 1000;
        f.for_seconds = static_cast<double>(lasted) / 1000.0;
        const std::string folder = w.DataFiles().Folder().value_or(std::string());
        switch (kind) {
            case RigFaultKind::kLinkClosed:
                f.text = "Link closed: " + (w.CurrentSettings().CommPort.empty()
                                                ? std::string("no port chosen")
                                                : "no port open (searching for " +
                                                      w.CurrentSettings().CommPort + ")");
                break;
            case RigFaultKind::kFilesWaiting:
                f.text = "Readings unwritten: " + (waiting.text.empty()
                                                       ? std::string("lines wait for their files")
                                                       : waiting.text);
                break;
            case RigFaultKind::kFolderReadOnly:
                f.text =
                    "Data folder refuses writes (" + w.DataFiles().FailureReason() + "): " + folder;
                break;
            case RigFaultKind::kDiskFull:
                // The free figure can be above 0 here, when a write was refused for want of room.
                f.text = "Disk full: " +
                         (free_bytes_ ? ByteText(*free_bytes_) + " free"
                                      : w.DataFiles().FailureReason()) +
                         " for " + folder;
                break;
            case RigFaultKind::kLowSpace:
                f.text = "Free space under " + ByteText(kLowSpaceBytes) + ": " +
                         (free_bytes_ ? ByteText(*free_bytes_) : std::string("?")) + " left";
                break;
            case RigFaultKind::kClockStepped:
                f.text = clock_step_entry_;
                break;
        }
        faults.push_back(std::move(f));
    }
    return faults;
}

void StatusBoard::ReadingTaken(const Reading& reading) {
    // Held to 1 to 254, whatever range the reading names, because the address indexes the board's
    // arrays.
    for (int m = std::max(reading.first, 1); m <= std::min(reading.last, 254); ++m) {
        for (int t = 1; t <= kTubes; ++t) {
            // A negative count must be raised to 0 before the cast, or it would add an enormous
            // unsigned number.
            crossings_[m][t] +=
                static_cast<std::uint64_t>(std::max(model_.Values().Frozen(m).counts[t][0], 0));
        }
    }
    // The stamp names the reading in local or standard time; the offset of that time from UTC
    // now turns it into Unix time.
    platform::Clock& clock = model_.Machine().clock;
    // With a standard offset of 3600 s and summer time adding 3600, a local stamp of 10:00 loses
    // 7200 s and becomes 08:00 UTC.
    std::int64_t offset = clock.StandardOffsetSeconds();
    if (!model_.CurrentSettings().TimeStampsStandard) {
        offset += clock.LocalSecondsSince2000() - clock.StandardSecondsSince2000();
    }
    reading_unix_ = reading.seconds - offset + kUnix2000;
    // The reading's age is measured from this elapsed time, not from its stamp.
    reading_ms_ = NowMs();
    // The passes each monitor missed in this reading; the tubes' totals start again from 0.
    for (int m = std::max(reading.first, 1); m <= std::min(reading.last, 254); ++m) {
        const std::uint64_t total = model_.Table().PassesMissedTotal(m);
        // Totals of 9 now and 5 before give 4 missed. If the total has fallen, to 2 say, min gives
        // 2 - 2 = 0 where the unsigned difference would wrap.
        missed_last_reading_[m] = total - std::min(total, missed_at_reading_[m]);
        missed_at_reading_[m] = total;
    }
    for (int m = std::max(model_.CurrentSettings().MonitorMin, 1);
         m <= std::min(model_.CurrentSettings().MonitorMax, 254); ++m) {
        // Otherwise a tube with 12 seen before the reading and 15 in the next frame would add 3
        // instead of 15.
        tube_seen_[m].fill(0);
    }
}

void StatusBoard::FaultLogged(const std::string& stamp, const std::string& entry) {
    // Counts entries of any kind, routine ones too, and goes on when old ones leave the tail.
    ++faults_logged_;
    // A saved status table is one entry of many lines: the page shows its first.
    const std::string first = entry.substr(0, entry.find_first_of("\r\n"));
    // The kind is judged without the stamp, since KindOfLogEntry compares whole entries and their
    // beginnings.
    tail_.push_back({stamp + first, KindOfLogEntry(first)});
    while (tail_.size() > kTailEntries) tail_.pop_front();
    // The program notices a step of the wall clock by its elapsed clock and logs it once: that
    // entry is the step.
    if (IsClockStep(first)) {
        // Set directly and not through Mark, so a second step restarts the time shown and replaces
        // the text.
        fault_since_ms_[static_cast<std::size_t>(RigFaultKind::kClockStepped)] = NowMs();
        clock_step_entry_ = first;
    }
}

void StatusBoard::ReadMirrorStatus() {
    // Emptied first, so a missing path, a missing file or a failed read shows no mirror instead of
    // the previous one.
    mirror_.reset();
    platform::Files& files = model_.Machine().files;
    try {
        const std::optional<std::string> path = files.Resolve(std::string(kMirrorStatusName));
        if (!path) return;
        const std::optional<platform::Files::Tail> tail =
            files.ReadTail(*path, kMirrorStatusMaxBytes);
        if (tail) mirror_ = ParseMirrorStatus(tail->bytes);
    } catch (const platform::FileError&) {
        // Unreadable now: shown as not set up, and read again at the next snapshot.
        mirror_checked_ms_.reset();
    }
}

StatusSnapshot StatusBoard::Snapshot() {
    const Acquisition& w = model_;
    const std::int64_t now = NowMs();
    StatusSnapshot s;
    s.rig_name = rig_name_;
    s.version = version_;
    s.uptime_seconds = static_cast<double>(now - start_ms_) / 1000.0;
    s.link_open = w.Ports().Open() && !w.Watch().SearchAsked();
    s.port_name = w.CurrentSettings().CommPort;
    s.port_device = w.Ports().Device();
    s.monitor_min = w.CurrentSettings().MonitorMin;
    s.monitor_max = w.CurrentSettings().MonitorMax;
    // Must come before free_bytes_ and the fault times are read below, so that they belong to this
    // moment.
    Watch(now);
    const std::int64_t unix_now = UnixNow();
    // Also empties the bins of hours in which nothing crossed, which TubeDecoded never touched.
    const std::int64_t hour = AdvanceHours(now);
    const std::int64_t first_hour = hour - (kHistoryHours - 1);
    // The start of the oldest bin. With 24 hours kept and 20 minutes of hour 0 gone, first_hour is
    // -23 and the result lies 1200 + 82800 = 84000 s back.
    s.history_start = unix_now - (now - (hour_anchor_ms_ + first_hour * kHourMs)) / 1000;
    for (int m = std::max(w.CurrentSettings().MonitorMin, 1);
         m <= std::min(w.CurrentSettings().MonitorMax, 254); ++m) {
        MonitorSnapshot mon;
        mon.address = m;
        mon.status = w.Passes().Of(m).frozen_status;
        mon.passes_missed_last_reading = missed_last_reading_[m];
        if (w.Passes().Of(m).last_frame_ms < 0) {
            mon.state = MonitorState::kNeverAnswered;
        } else {
            const std::int64_t quiet =
                std::max<std::int64_t>(now - w.Passes().Of(m).last_frame_ms, 0);
            mon.seconds_since_answer = static_cast<double>(quiet) / 1000.0;
            // Silence is tested before missed passes, so a monitor quiet for too long is shown as
            // silent whatever it missed.
            if (quiet > kSilentAfterMs) {
                mon.state = MonitorState::kSilent;
                mon.silent_since = unix_now - quiet / 1000;
            } else {
                mon.state = mon.passes_missed_last_reading > 0 ? MonitorState::kMissedPasses
                                                               : MonitorState::kAnswering;
            }
        }
        if (last_crossing_ms_[m] >= 0) {
            const std::int64_t quiet = std::max<std::int64_t>(now - last_crossing_ms_[m], 0);
            mon.last_crossing = unix_now - quiet / 1000;
            mon.crossing_silence_seconds = static_cast<double>(quiet) / 1000.0;
        } else {
            // With no crossing since the board started, the silence is the whole uptime and
            // last_crossing stays unset.
            mon.crossing_silence_seconds = s.uptime_seconds;
        }
        for (int i = 0; i < kHistoryHours; ++i) {
            // Oldest first: the last entry is the hour under way, still filling.
            mon.crossings_per_hour[static_cast<std::size_t>(i)] = hourly_[m][Slot(first_hour + i)];
        }
        for (int t = 1; t <= kTubes; ++t) {
            // Tubes count from 1 in the model and from 0 in the snapshot.
            mon.counts[t - 1] = w.Values().Frozen(m).counts[t][0];
            mon.crossings_total[t - 1] = crossings_[m][t];
        }
        mon.missed_passes = w.Table().PassesMissedTotal(m);
        mon.write_buffer_bytes = w.DataFiles().BytesWaiting(m);
        s.monitors.push_back(mon);
    }
    s.bad_frames = Total(w, cells::kNoFrameStart) + Total(w, cells::kNextStartNotAFrameOn) +
                   Total(w, cells::kChecksumWrong);
    s.unit_silences = Total(w, cells::kUnitSilences);
    s.skipped_readings = Total(w, cells::kReadingsSkipped);
    s.faults_logged = faults_logged_;
    s.reading_index = w.LatestReading().index;
    if (w.LatestReading().index > 0)
        s.reading_stamp = w.LatestReading().date + " " + w.LatestReading().time;
    s.reading_wall_time = reading_unix_;
    if (reading_ms_) s.reading_age_seconds = static_cast<double>(now - *reading_ms_) / 1000.0;
    s.seconds_to_next_reading = w.Countdown();
    s.interval_seconds = w.CurrentSettings().UpdateInt;
    s.data_folder_free_bytes = free_bytes_;
    // Taken once, so files_waiting and the fault's text describe the same state.
    const Recorder::Waiting waiting = w.DataFiles().WaitingFiles();
    s.files_waiting = waiting.text;
    s.readings_waiting = static_cast<std::uint64_t>(std::max(waiting.readings, 0));
    s.faults = Faults(now, unix_now, waiting);
    s.fault_log_tail.assign(tail_.begin(), tail_.end());
    if (!mirror_checked_ms_ || now - *mirror_checked_ms_ >= kMirrorEveryMs) {
        // Set before the read, because ReadMirrorStatus clears it on a file error to have the next
        // snapshot try again.
        mirror_checked_ms_ = now;
        ReadMirrorStatus();
    }
    s.mirror = mirror_;
    // Ages are worked out on the snapshot's copy each time, so they keep growing between reads of
    // the file.
    if (s.mirror) SetMirrorAges(*s.mirror, unix_now);
    return s;
}

LogKind KindOfLogEntry(std::string_view entry) {
    // What every run writes, what the operator did, and what the program does as it should.
    static constexpr std::string_view kRoutine[] = {
        "System 1 startup",
        "System 1 shutdown",
        "Create data folder",
    };
    static constexpr std::string_view kRoutineStarts[] = {
        "Folder: ",
        "Time stamps: ",
        "Port open: ",
        "Summer time ",
    };
    // Tested first, so an entry that reports a clearing is kCleared however it begins.
    if (entry.find(": cleared after ") != std::string_view::npos) return LogKind::kCleared;
    for (const std::string_view r : kRoutine) {
        if (entry == r) return LogKind::kRoutine;
    }
    for (const std::string_view r : kRoutineStarts) {
        if (StartsWith(entry, r)) return LogKind::kRoutine;
    }
    // A status table saved at the operator's reset: "Monitor 3 Status:", "HBOX Status:".
    if (entry.size() > 7 && entry.substr(entry.size() - 7) == "Status:") return LogKind::kRoutine;
    // Whatever is not recognised counts as a fault, so a new routine message shows as one until it
    // is listed above.
    return LogKind::kFault;
}

}  // namespace vig::status
