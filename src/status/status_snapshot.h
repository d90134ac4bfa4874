// Everything the status page, the JSON status and the metrics show, as plain values: filled from
// the acquisition state once a second and copied to whoever asks, so that a request never reads
// the live state and the renderers never see anything but this.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vig::status {

inline constexpr int kTubes = 16;

// Status codes of a reading, as in the data files.
inline constexpr int kStatusNotJudged = 0;
inline constexpr int kStatusAnswered = 1;
inline constexpr int kStatusUnitSilent = 50;
inline constexpr int kStatusNoAnswer = 51;

// How a monitor is doing now, beyond the status code of its last reading: a monitor that missed
// a few passes of a reading is told apart from one that stopped answering and from one that never
// answered at all.
enum class MonitorState { kAnswering, kMissedPasses, kSilent, kNeverAnswered };
inline constexpr std::array<MonitorState, 4> kMonitorStates = {
    MonitorState::kAnswering, MonitorState::kMissedPasses, MonitorState::kSilent,
    MonitorState::kNeverAnswered};

// The hours of crossings kept per monitor, the latest (under way) last.
inline constexpr int kHistoryHours = 24;

// Faults of the whole rig, each told with the time it began.
enum class RigFaultKind {
    kLinkClosed,      // the port of the interface unit is closed
    kFilesWaiting,    // readings wait for their data files
    kFolderReadOnly,  // the data folder refused a write: read-only, or not the program's to write
    kDiskFull,        // nothing free for the program on the data folder's disk
    kLowSpace,        // less than kLowSpaceBytes free there
    kClockStepped,    // the wall clock was set back or forward lately
};
inline constexpr std::array<RigFaultKind, 6> kRigFaultKinds = {
    RigFaultKind::kLinkClosed, RigFaultKind::kFilesWaiting, RigFaultKind::kFolderReadOnly,
    RigFaultKind::kDiskFull,   RigFaultKind::kLowSpace,     RigFaultKind::kClockStepped};

// Free space under this is a fault on the page, the same limit as the packaged alert
// VIGSystem4DiskNearlyFull's, so that the page and the alert agree.
inline constexpr std::uint64_t kLowSpaceBytes = 1'000'000'000;

struct RigFault {
    RigFaultKind kind = RigFaultKind::kLinkClosed;
    std::string text;        // what is wrong, in a line: "Link closed: no port open (...)"
    std::int64_t since = 0;  // Unix seconds it began, on the clock as it stands now
    double for_seconds = 0;  // how long it has lasted, on the monotonic clock
};

// An entry of the fault log: a fault, a fault that ended, or routine ("Create data folder").
enum class LogKind { kRoutine, kFault, kCleared };

struct LogLine {
    std::string text;  // the stamp and the entry's first line
    LogKind kind = LogKind::kFault;
};

struct MonitorSnapshot {
    int address = 0;
    int status = kStatusNotJudged;  // status code of the last reading
    // Seconds since the monitor's last frame (monotonic); empty when it never answered.
    std::optional<double> seconds_since_answer;
    std::array<std::int64_t, kTubes> counts{};  // crossings per tube in the last reading
    // Crossings per tube since the program started: they only grow.
    std::array<std::uint64_t, kTubes> crossings_total{};
    std::uint64_t missed_passes = 0;       // polling passes it did not answer, since the start
    std::uint64_t write_buffer_bytes = 0;  // bytes of its lines waiting to be written

    MonitorState state = MonitorState::kNeverAnswered;
    std::uint64_t passes_missed_last_reading = 0;  // polling passes it missed in the last reading
    // Unix seconds of its last answer, while it is silent.
    std::optional<std::int64_t> silent_since;
    // Unix seconds of the last crossing of any tube; empty when none since the start.
    std::optional<std::int64_t> last_crossing;
    // Seconds since that crossing on the monotonic clock (since the start when none).
    double crossing_silence_seconds = 0;
    // Crossings of all tubes in each of the last kHistoryHours hours, oldest first; the last
    // is the hour under way. The first hour begins at StatusSnapshot::history_start.
    std::array<std::uint32_t, kHistoryHours> crossings_per_hour{};
};

// The outcome of the mirror's runs (vigsystem4-mirror), from its status file in the rig's folder.
struct MirrorSnapshot {
    std::string destination;                         // as it was given, e.g. labserver:/data/rig-7
    std::optional<std::int64_t> last_success;        // Unix seconds; empty before the first
    std::optional<double> last_success_age_seconds;  // on the wall clock, never below 0
    std::optional<std::uint64_t> last_success_bytes;
    std::optional<std::int64_t> last_failure;  // Unix seconds
    std::string last_failure_reason;           // rsync's, ssh's or the system's words
    std::uint64_t failures_in_a_row = 0;
    std::uint64_t failures_total = 0;
};

struct StatusSnapshot {
    std::string rig_name;  // the host name unless set
    std::string version;
    double uptime_seconds = 0;  // since the program started, on the monotonic clock
    bool link_open = false;
    std::string port_name;    // as the operator sees it; empty when none is chosen
    std::string port_device;  // e.g. /dev/ttyUSB0; empty when unknown
    int monitor_min = 1;
    int monitor_max = 1;
    std::vector<MonitorSnapshot> monitors;  // one per monitor of the range, in address order

    // Counters since the program started.
    std::uint64_t bad_frames = 0;
    std::uint64_t unit_silences = 0;
    std::uint64_t skipped_readings = 0;
    std::uint64_t faults_logged = 0;

    std::int64_t reading_index = 0;  // 0: no reading yet
    std::string reading_stamp;       // date and time text of the last reading, as in the files
    std::optional<std::int64_t> reading_wall_time;  // Unix seconds of the last reading
    // Seconds since the last reading on the monotonic clock, so a clock step does not change it.
    std::optional<double> reading_age_seconds;
    std::int64_t seconds_to_next_reading = 0;
    std::int64_t interval_seconds = 0;

    std::optional<std::uint64_t> data_folder_free_bytes;  // empty when it cannot be read
    // Readings that wait for their files, with the system's reason ("M1-M4 waiting, 3 readings,
    // Read-only file system"); empty when every reading is written.
    std::string files_waiting;
    std::uint64_t readings_waiting = 0;  // the most readings any monitor has waiting; 0: none
    // Unix seconds of the start of the first hour of MonitorSnapshot::crossings_per_hour.
    std::int64_t history_start = 0;
    std::vector<RigFault> faults;         // those active now, in the order of kRigFaultKinds
    std::vector<LogLine> fault_log_tail;  // the last entries, oldest first
    // Empty when the rig's folder holds no status file of the mirror: none is set up.
    std::optional<MirrorSnapshot> mirror;
};

}  // namespace vig::status
