// What the status page, the JSON and the metrics show, made from the acquisition model. The
// board listens to the model for what the model does not keep (crossings since the start and per
// hour, the last crossing, the passes missed in the last reading, when the last reading was
// taken, when each fault of the rig began, the last entries of the fault log) and reads the rest
// from it when a snapshot is asked for, with the mirror's status file beside the program's files.
// It never changes the model.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/acquisition.h"
#include "status/status_snapshot.h"

namespace vig::status {

class StatusBoard : public AcquisitionListener {
  public:
    // The free bytes of a folder; empty when they cannot be read.
    using FreeSpace = std::function<std::optional<std::uint64_t>(const std::string& folder)>;

    StatusBoard(Acquisition& model, std::string version, std::string rig_name,
                FreeSpace free_space = {});
    StatusBoard(const StatusBoard&) = delete;
    StatusBoard& operator=(const StatusBoard&) = delete;
    ~StatusBoard() override;

    StatusSnapshot Snapshot();

    void ReadingTaken(const Reading& reading) override;
    void FaultLogged(const std::string& stamp, const std::string& entry) override;
    void TubeDecoded(int monitor, int tube, const Array1<int, kBeams>& counts, int position,
                     const Array1<int, kBeams>& moves, int move_position) override;
    // Once a second: the faults of the rig are looked at, so that each one's start is known to
    // the second whether or not anyone asks for the page.
    void DwellCounted() override;

    // The fault log's entries the page shows.
    static constexpr std::size_t kTailEntries = 12;
    // The data folder's free space is looked at no more often than this: on a network mount the
    // call can take a while, and the page asks every few seconds.
    static constexpr std::int64_t kFreeSpaceEveryMs = 10000;
    // The mirror's status file changes every few minutes at most; scrapes come more often.
    static constexpr std::int64_t kMirrorEveryMs = 2000;
    // A monitor that has not answered for this long is silent rather than missing passes: 250
    // polling passes in a row, which a monitor that loses even half its frames does not miss by
    // chance, and the time after which the program gives up on a link with no frame at all, so
    // that a pulled plug makes every monitor silent as the link closes.
    static constexpr std::int64_t kSilentAfterMs = 10000;
    // A step of the wall clock stays on the page this long after it: the readings of the hour
    // around it are the ones whose times a reader of the files should look at twice, and a
    // monitoring server that scrapes every minute or so, with rules that wait a few minutes,
    // still sees it.
    static constexpr std::int64_t kClockStepShownMs = 3600 * 1000;

  private:
    std::int64_t NowMs();
    std::int64_t UnixNow();
    void ReadMirrorStatus();
    void Watch(std::int64_t now);
    void Mark(RigFaultKind kind, bool active, std::int64_t now);
    // The hour of the history `ms` (elapsed clock) falls in; the hours between the last one
    // counted and it are emptied.
    std::int64_t AdvanceHours(std::int64_t ms);
    std::vector<RigFault> Faults(std::int64_t now, std::int64_t unix_now,
                                 const Recorder::Waiting& waiting) const;

    Acquisition& model_;
    std::string version_;
    std::string rig_name_;
    FreeSpace free_space_;
    std::int64_t start_ms_;
    Array2<std::uint64_t, kAddresses, vig::kTubes> crossings_{};  // tube 1..16
    std::optional<std::int64_t> reading_unix_;
    std::optional<std::int64_t> reading_ms_;
    std::uint64_t faults_logged_ = 0;
    std::deque<LogLine> tail_;
    std::optional<std::uint64_t> free_bytes_;
    std::optional<std::int64_t> free_checked_ms_;
    std::optional<MirrorSnapshot> mirror_;
    std::optional<std::int64_t> mirror_checked_ms_;

    // The history: crossings per monitor in each of the last kHistoryHours hours, as a ring
    // indexed by the hour modulo its size. Hours count on the elapsed clock from an anchor that
    // puts their start on the wall clock's full hour at the program's start.
    Array2<std::uint32_t, kAddresses, kHistoryHours> hourly_{};
    std::int64_t hour_anchor_ms_ = 0;
    std::int64_t hour_ = 0;
    Array2<int, kAddresses, vig::kTubes> tube_seen_{};  // a tube's total in the reading so far
    Array1<std::int64_t, kAddresses> last_crossing_ms_{};
    // Passes missed since the start as of the last reading, and in that reading.
    Array1<std::uint64_t, kAddresses> missed_at_reading_{};
    Array1<std::uint64_t, kAddresses> missed_last_reading_{};

    // When each fault of the rig began (elapsed clock), while it lasts.
    std::array<std::optional<std::int64_t>, kRigFaultKinds.size()> fault_since_ms_{};
    std::string clock_step_entry_;  // the log's entry of the last step
};

// What kind of entry of the fault log `entry` (without its stamp) is: routine ("System 1
// startup", "Create data folder", "Port open: ..."), the end of a fault ("...: cleared after 3
// times"), or a fault, which is anything else.
LogKind KindOfLogEntry(std::string_view entry);

}  // namespace vig::status
