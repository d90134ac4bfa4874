// A stand-in for the HBOX interface unit and its chain of activity monitors, bound by the wire
// formats alone: it reads 12-byte requests and answers with 64-byte frames, paced at the line rate.
//
// Time is explicit: the caller advances the unit (Advance) and hands it the bytes that arrived
// (Receive); the bytes the line has carried by then are taken with TakeOutput. So the same unit
// runs in-process on simulated time and in real time behind a pseudo-terminal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ledger.h"

namespace vig::sim {

constexpr int kMaxAddress = 254;
constexpr int kTubes = 16;
constexpr int kBeams = 17;
constexpr int kFrameBytes = 64;
constexpr int kRequestBytes = 12;
// 230400 baud with a start and a stop bit around every byte.
constexpr std::int64_t kLineBytesPerSecond = 23040;

constexpr int kKindCounts = 128;
constexpr int kKindLevels = 131;

// The checksum of requests and answers alike: (sum of the preceding bytes mod 256) mod 255.
int Checksum(std::string_view bytes);

struct Options {
    // Monitors that answer, by address (index 0 unused). Default: 1 to 8.
    std::array<bool, kMaxAddress + 1> answering{};
    std::uint64_t seed = 1;
    double corrupt_rate = 0;      // chance that a byte sent is replaced by a random one
    double drop_rate = 0;         // chance that a frame is lost on the line
    std::map<int, double> flaky;  // monitor -> chance that it misses a polling pass
    // Faults on the simulated clock, in seconds from the start; negative: never.
    double silent_after = -1, silent_for = 0;
    double pull_plug_after = -1, pull_plug_for = 0;
    bool still = false;  // the animals never move
    // Local time of day (seconds after midnight) at the start, for the day and night rhythm.
    int start_time_of_day = 12 * 3600;
    int dump_frames_per_request = 4;

    Options();
    void SetAnswering(int first, int last);  // only first..last answer
};

// Where the program looks for the unit: the ports folder in its own folder, and the name under
// which a link there is offered as the port "OrbelanHBOX".
inline constexpr char kPortsFolder[] = "VIGSystem4 Ports";
inline constexpr char kUnitLinkName[] = "SLAB_USBtoUART";

// What the command line of hbox-sim asks for.
struct CommandLine {
    Options options;
    std::string link;
    // With --folder DIR: DIR's ports folder, made when missing; the link is the unit's name in it.
    std::string ports_folder;
    std::string ledger;       // file of the ledger; empty: none
    double report_every = 0;  // seconds between progress lines on stdout; 0: none
    bool time_of_day_set = false;
    bool help = false;
    bool version = false;
    std::string error;  // not empty: the command line is bad
};
CommandLine ParseCommandLine(const std::vector<std::string>& args);
std::string HelpText();

struct Stats {
    std::uint64_t requests = 0;          // well-formed requests received
    std::uint64_t bad_requests = 0;      // a header and 11 bytes whose checksum was wrong
    std::uint64_t junk_bytes = 0;        // bytes skipped while looking for a request header
    std::uint64_t ignored_requests = 0;  // unknown command, or received while silent/unplugged
    std::uint64_t passes = 0;            // polling passes completed (unit frame sent or dropped)
    std::uint64_t frames = 0;            // frames put on the line (corrupted ones included)
    std::uint64_t counts_frames = 0, unit_frames = 0, levels_frames = 0, dump_frames = 0;
    std::uint64_t dropped_frames = 0;
    std::uint64_t sequence_gaps = 0;  // frames put on the line right after dropped ones
    std::uint64_t corrupted_bytes = 0;
    std::uint64_t corrupted_frames = 0;
    std::uint64_t bytes_out = 0;       // bytes the line has carried
    std::uint64_t overflow_bytes = 0;  // bytes lost because nobody took the output
    std::array<std::uint64_t, kMaxAddress + 1> missed_passes{};  // by monitor
    std::uint64_t plug_pulls = 0;
    std::uint64_t silences = 0;
};

class Unit {
  public:
    explicit Unit(Options options = Options());
    ~Unit();
    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;

    // Bytes from the computer, arrived at the present simulated time.
    void Receive(std::string_view bytes);
    // Moves simulated time on: the animals live, the unit works, the line carries bytes.
    void Advance(std::int64_t microseconds);
    // The bytes the line has delivered and nobody has taken yet (at most max_bytes of them).
    std::string TakeOutput(std::size_t max_bytes = static_cast<std::size_t>(-1));
    // Bytes taken by TakeOutput so far (or lost untaken at a pulled plug): where in the output
    // stream the next byte taken lies, for the ledger's offsets.
    std::uint64_t OutputTaken() const { return taken_; }

    std::int64_t NowMicros() const { return now_us_; }
    // Animals kept still stop counting at once (used to leave nothing unsent at a test's end).
    void SetStill(bool still);
    bool Still() const { return still_; }
    // The fault schedule as it stands now; tests may also force these states.
    bool PlugIn() const;
    bool Silent() const;
    void ForcePlug(bool in) { forced_plug_ = in ? 1 : 0; }
    void ForceSilent(bool silent) { forced_silent_ = silent ? 1 : 0; }

    bool Answering(int monitor) const;
    // Every count increment that left the unit in a frame (dropped frames excluded), by monitor,
    // tube 1..16 and beam 1..17; beam 0 gives the tube's total.
    std::uint64_t Sent(int monitor, int tube, int beam) const;
    // The same for frames that left without a corrupted byte.
    std::uint64_t SentIntact(int monitor, int tube, int beam) const;
    // Beam crossings the animal made, sent or not yet.
    std::uint64_t Crossed(int monitor, int tube, int beam) const;
    // Crossings not yet sent (they wait for the monitor's next frame).
    std::uint64_t Pending(int monitor, int tube) const;
    int AnimalPosition(int monitor, int tube) const;
    const Stats& stats() const { return stats_; }
    Ledger& ledger() { return ledger_; }
    const Ledger& ledger() const { return ledger_; }
    // The ledger's closing records: crossings by monitor, tube and beam, the passes, the end.
    // Call after Ledger::Close().
    std::string LedgerTotals() const;
    // The comment that heads a ledger file.
    static std::string LedgerHeader();

  private:
    struct Tube;
    struct Monitor;
    struct Job {
        int kind;
        int monitor;
        int tube;  // group byte for counts frames, tube - 1 for levels and dump frames
    };

    // Null for a monitor that does not answer or a tube out of 1..16.
    const Tube* TubeAt(int monitor, int tube) const;
    void ParseInput();
    void HandleRequest(const unsigned char* r);
    bool ProduceFrame();
    void StartJob();
    std::string BuildFrame(const Job& job, bool dropped);
    void BuildCounts(const Job& job, std::string& f, bool dropped);
    void BuildLevels(const Job& job, std::string& f);
    void BuildDump(const Job& job, std::string& f);
    void StatusItem(const Job& job, std::string& f);
    void AdvanceAnimals(std::int64_t until_us);
    void Unplugged();
    int LevelOf(const Tube& tube, int beam, std::uint64_t& rng) const;
    double TimeOfDayActivity(std::int64_t at_us) const;

    void UnsentRest(const char* why);

    Options options_;
    Stats stats_;
    Ledger ledger_;
    std::uint64_t pass_ = 0;   // counts requests taken up, numbering the passes
    std::uint64_t taken_ = 0;  // see OutputTaken
    std::vector<std::unique_ptr<Monitor>> monitors_;  // by address; null when not answering
    std::int64_t now_us_ = 0;
    bool still_ = false;
    int forced_plug_ = -1, forced_silent_ = -1;
    bool was_plugged_ = true, was_silent_ = false;

    // Requests.
    std::string in_;
    std::array<unsigned char, kRequestBytes> latest_{};
    bool have_request_ = false;
    bool request_pending_ = false;
    std::uint64_t requests_since_unit_frame_ = 0;
    int bad_flags_ = 0;

    // Answers.
    std::vector<Job> job_;
    std::size_t job_pos_ = 0;
    int answered_in_pass_ = 0;
    std::int64_t pass_started_us_ = 0;
    int sequence_ = 1;  // number of the next frame; the first is 1, which follows 0
    bool gap_ = false;  // a frame was dropped since the last one sent
    int unit_item_ = 0;
    std::array<std::array<int, kBeams + 1>, 4> incs_{};  // of the counts frame being built
    std::uint64_t fault_rng_;
    std::uint64_t level_rng_;

    // The line: bytes queued (tx_ from tx_pos_) and delivered (out_).
    std::string tx_;
    std::size_t tx_pos_ = 0;
    std::string out_;
    std::int64_t line_clock_ = 0;  // when the line is next free, in units of 1/(23040e6) s
    bool line_idle_ = true;
};

}  // namespace vig::sim
