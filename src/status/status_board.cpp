#include "status/status_board.h"

#include <algorithm>
#include <utility>

#include "link/status_cells.h"
#include "status/mirror_status.h"

namespace vig::status {

namespace {

// Seconds from 1970 to 2000, both UTC.
constexpr std::int64_t kUnix2000 = 946684800;

std::uint64_t Total(const Acquisition& model, Cell cell) {
    return model.Table().LinkTotal(cell);
}

}  // namespace

StatusBoard::StatusBoard(Acquisition& model, std::string version, std::string rig_name,
                         FreeSpace free_space)
    : model_(model),
      version_(std::move(version)),
      rig_name_(std::move(rig_name)),
      free_space_(std::move(free_space)),
      start_ms_(model.Host.clock.ElapsedMilliseconds()) {
    model_.AddListener(*this);
}

StatusBoard::~StatusBoard() {
    model_.RemoveListener(*this);
}

std::int64_t StatusBoard::NowMs() {
    return model_.Host.clock.ElapsedMilliseconds();
}

void StatusBoard::ReadingTaken(const Reading& reading) {
    for (int m = std::max(reading.first, 1); m <= std::min(reading.last, 254); ++m) {
        for (int t = 1; t <= kTubes; ++t) {
            crossings_[m][t] += static_cast<std::uint64_t>(std::max(model_.CountsP[m][t][0], 0));
        }
    }
    // The stamp names the reading in local or standard time; the offset of that time from UTC
    // now turns it into Unix time.
    auto& clock = model_.Host.clock;
    std::int64_t offset = clock.StandardOffsetSeconds();
    if (!model_.TimeStampsStandard) {
        offset += clock.LocalSecondsSince2000() - clock.StandardSecondsSince2000();
    }
    reading_unix_ = reading.seconds - offset + kUnix2000;
    reading_ms_ = NowMs();
}

void StatusBoard::FaultLogged(const std::string& stamp, const std::string& entry) {
    ++faults_logged_;
    // A saved status table is one entry of many lines: the page shows its first.
    tail_.push_back(stamp + entry.substr(0, entry.find_first_of("\r\n")));
    while (tail_.size() > kTailEntries) tail_.pop_front();
}

void StatusBoard::ReadMirrorStatus() {
    mirror_.reset();
    auto& files = model_.Host.files;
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
    s.link_open = w.Ports().Open() && !w.SerialPortChange;
    s.port_name = w.CommPort;
    s.port_device = w.Ports().Device();
    s.monitor_min = w.MonitorMin;
    s.monitor_max = w.MonitorMax;
    for (int m = std::max(w.MonitorMin, 1); m <= std::min(w.MonitorMax, 254); ++m) {
        MonitorSnapshot mon;
        mon.address = m;
        mon.status = w.MonitorStatusBinP[m];
        if (w.LastFrameMs[m] >= 0) {
            mon.seconds_since_answer =
                static_cast<double>(std::max<std::int64_t>(now - w.LastFrameMs[m], 0)) / 1000.0;
        }
        for (int t = 1; t <= kTubes; ++t) {
            mon.counts[t - 1] = w.CountsP[m][t][0];
            mon.crossings_total[t - 1] = crossings_[m][t];
        }
        mon.missed_passes = w.Table().PassesMissedTotal(m);
        for (std::size_t b = 0; b < kWriteBuffers; ++b) {
            if (w.WriteBufferIndex[b] > 0 && w.WriteBufferMonitor[b] == m) {
                mon.write_buffer_bytes += static_cast<std::uint64_t>(w.WriteBufferIndex[b]);
            }
        }
        s.monitors.push_back(mon);
    }
    s.bad_frames = Total(w, cells::kNoFrameStart) + Total(w, cells::kNextStartNotAFrameOn) +
                   Total(w, cells::kChecksumWrong);
    s.unit_silences = Total(w, cells::kUnitSilences);
    s.skipped_readings = Total(w, cells::kReadingsSkipped);
    s.faults_logged = faults_logged_;
    s.reading_index = w.ReadingIndex;
    if (w.ReadingIndex > 0) s.reading_stamp = w.ReadingStringDate + " " + w.ReadingStringTime;
    s.reading_wall_time = reading_unix_;
    if (reading_ms_) s.reading_age_seconds = static_cast<double>(now - *reading_ms_) / 1000.0;
    s.seconds_to_next_reading = w.Time2Go;
    s.interval_seconds = w.UpdateInt;
    if (free_space_ && w.DataFolder &&
        (!free_checked_ms_ || now - *free_checked_ms_ >= kFreeSpaceEveryMs)) {
        free_checked_ms_ = now;
        free_bytes_ = free_space_(*w.DataFolder);
    }
    s.data_folder_free_bytes = free_bytes_;
    s.files_waiting = w.FilesWaiting();
    s.fault_log_tail.assign(tail_.begin(), tail_.end());
    if (!mirror_checked_ms_ || now - *mirror_checked_ms_ >= kMirrorEveryMs) {
        mirror_checked_ms_ = now;
        ReadMirrorStatus();
    }
    s.mirror = mirror_;
    if (s.mirror) {
        auto& clock = model_.Host.clock;
        SetMirrorAges(*s.mirror,
                      clock.StandardSecondsSince2000() - clock.StandardOffsetSeconds() + kUnix2000);
    }
    return s;
}

}  // namespace vig::status
