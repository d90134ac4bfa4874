// What the status page, the JSON and the metrics show, made from the acquisition model. The
// board listens to the model for what the model does not keep (crossings since the start, when
// the last reading was taken, the last entries of the fault log) and reads the rest from it when
// a snapshot is asked for, with the mirror's status file beside the program's files. It never
// changes the model.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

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

    // The fault log's entries the page shows.
    static constexpr std::size_t kTailEntries = 12;
    // The data folder's free space is looked at no more often than this: on a network mount the
    // call can take a while, and the page asks every few seconds.
    static constexpr std::int64_t kFreeSpaceEveryMs = 10000;
    // The mirror's status file changes every few minutes at most; scrapes come more often.
    static constexpr std::int64_t kMirrorEveryMs = 2000;

  private:
    std::int64_t NowMs();
    void ReadMirrorStatus();

    Acquisition& model_;
    std::string version_;
    std::string rig_name_;
    FreeSpace free_space_;
    std::int64_t start_ms_;
    Array2<std::uint64_t, kAddresses, vig::kTubes> crossings_{};  // tube 1..16
    std::optional<std::int64_t> reading_unix_;
    std::optional<std::int64_t> reading_ms_;
    std::uint64_t faults_logged_ = 0;
    std::deque<std::string> tail_;
    std::optional<std::uint64_t> free_bytes_;
    std::optional<std::int64_t> free_checked_ms_;
    std::optional<MirrorSnapshot> mirror_;
    std::optional<std::int64_t> mirror_checked_ms_;
};

}  // namespace vig::status
