// The unit, its monitors and the animals in their tubes.
#include <algorithm>
#include <cmath>

#include "hbox_sim.h"

namespace vig::sim {

namespace {

// Moves the state on by a fixed odd step and returns a scrambled copy of it, so the same starting
// state gives the same run of numbers. The caller owns the state, which is what keeps the separate
// random streams apart.
std::uint64_t SplitMix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Uniform in [0, 1).
double Uniform(std::uint64_t& state) {
    // The top 53 bits are scaled by 2^-53, so the largest result is just below 1. ExpMicros relies
    // on this: a result of 1.0 would make it take the logarithm of 0.
    return static_cast<double>(SplitMix(state) >> 11) * (1.0 / 9007199254740992.0);
}

// Both ends are included: lo 0 and hi 1 give 0 or 1. It needs hi >= lo, as hi = lo - 1 would
// divide by zero.
int UniformInt(std::uint64_t& state, int lo, int hi) {
    return lo + static_cast<int>(SplitMix(state) % static_cast<std::uint64_t>(hi - lo + 1));
}

// Draws an exponentially distributed waiting time by inverting its distribution. The result can be
// 0 after truncation, and at most it is about 37 times the mean, since the smallest value given to
// the logarithm is 2^-53.
std::int64_t ExpMicros(std::uint64_t& state, double mean_seconds) {
    const double s = -mean_seconds * std::log(1.0 - Uniform(state));
    return static_cast<std::int64_t>(s * 1e6);
}

constexpr std::int64_t kSecond = 1000000;
// The line clock counts microseconds times kLineBytesPerSecond. A byte at 23040 a second lasts
// 43.4 microseconds, not a whole number, but in these units it lasts exactly 1000000, so no
// rounding error builds up.
constexpr std::int64_t kByteUnits = 1000000;  // one byte on the line, in line-clock units
constexpr std::size_t kOutputCap = 1 << 20;   // what a driver would buffer before losing bytes

// Status item address byte: type in bits 4 to 6, row minus 1 in bits 0 to 3.
int ItemAddress(int row, int type) {
    // Row 2 with type 3 gives 48 | 1 = 49.
    return (type << 4) | (row - 1);
}

// A tube's count on one beam, 1..17, or with beam 0 its total over the beams; 0 for a beam that
// does not exist.
template <typename Count>
std::uint64_t BeamOrTotal(const std::array<Count, kBeams + 1>& counts, int b) {
    if (b < 0 || b > kBeams) return 0;
    if (b > 0) return counts[b];
    std::uint64_t sum = 0;
    for (int i = 1; i <= kBeams; ++i) sum += counts[i];
    return sum;
}

}  // namespace

// The second modulo turns 255 into 0, so a checksum cannot be mistaken for the start byte 255. A
// sum of 511 gives 255 and then 0. Bytes are added as unsigned, or those above 127 could count as
// negative.
int Checksum(std::string_view bytes) {
    int sum = 0;
    for (unsigned char c : bytes) sum += c;
    return (sum % 256) % 255;
}

Options::Options() {
    SetAnswering(1, 8);
}

// Replaces the earlier choice instead of adding to it. The range is clipped to the valid
// addresses, and with first above last no monitor answers.
void Options::SetAnswering(int first, int last) {
    answering.fill(false);
    for (int m = std::max(first, 1); m <= std::min(last, kMaxAddress); ++m) answering[m] = true;
}

// One tube: the animal in it and the monitor's counters for its 17 beams.
struct Unit::Tube {
    int pos = 1;  // the beam the animal last broke, 1..17
    int dir = 1;
    bool walking = false;
    int steps_left = 0;
    // This and next_us are absolute times on the same clock as now_us_. While the animal rests,
    // next_us is at most rest_end_us, so the end of the rest is not stepped over.
    std::int64_t rest_end_us = 0;
    std::int64_t next_us = 0;
    std::uint64_t rng = 0;
    // BuildCounts takes from pending what it puts in a frame, while crossed only grows.
    std::array<std::uint32_t, kBeams + 1> pending{};  // crossings not yet sent, by beam
    // ProduceFrame adds to sent and intact after the drop test, so a dropped frame adds to
    // neither, although its crossings have left pending.
    std::array<std::uint64_t, kBeams + 1> crossed{}, sent{}, intact{};
    std::array<std::uint64_t, kBeams + 1> crossed_at_dump{};
    std::array<int, kBeams + 1> base_level{};
    int brightest = 0;
};

struct Unit::Monitor {
    std::array<Tube, kTubes + 1> tubes;  // 1..16
    double flaky = 0;
    int item = 0;        // which of its own status items the next frame carries
    int group_item = 0;  // which tube of a group the next counts items describe
    int flags = 0;       // flag counters, reported and cleared by the row-3 item
    int max_backlog = 0;
};

// The vector is indexed by address, with a null entry for each monitor that does not answer.
// Faults and light levels draw from streams of their own, so neither disturbs the animals.
Unit::Unit(Options options) : options_(std::move(options)), monitors_(kMaxAddress + 1) {
    fault_rng_ = options_.seed ^ 0x5DEECE66DULL;
    level_rng_ = options_.seed * 0x2545F4914F6CDD1DULL + 7;
    still_ = options_.still;
    for (int m = 1; m <= kMaxAddress; ++m) {
        if (!options_.answering[m]) continue;
        auto mon = std::make_unique<Monitor>();
        auto it = options_.flaky.find(m);
        if (it != options_.flaky.end()) mon->flaky = it->second;
        for (int t = 1; t <= kTubes; ++t) {
            Tube& tube = mon->tubes[t];
            // Each animal has its own stream, so its life does not depend on which other
            // monitors answer or on what the computer asks.
            tube.rng = options_.seed * 1000003ULL + static_cast<std::uint64_t>(m * 100 + t);
            // The first draw is thrown away. Tube numbers stop at 16, so m * 100 + t differs for
            // every tube: 101 for monitor 1, tube 1 and 201 for monitor 2, tube 1.
            SplitMix(tube.rng);
            tube.pos = UniformInt(tube.rng, 1, kBeams);
            tube.dir = UniformInt(tube.rng, 0, 1) ? 1 : -1;
            // Animals start at rest, and with next_us equal to the end of that rest the first act
            // is to set off walking, with no grooming before it.
            tube.rest_end_us = ExpMicros(tube.rng, 60);
            tube.next_us = tube.rest_end_us;
            for (int b = 1; b <= kBeams; ++b) {
                tube.base_level[b] = UniformInt(tube.rng, 1450, 1900);
                tube.brightest = std::max(tube.brightest, tube.base_level[b]);
            }
        }
        monitors_[m] = std::move(mon);
    }
}

Unit::~Unit() = default;

// The range test comes before the lookup because StartJob passes address bytes straight from a
// request.
bool Unit::Answering(int m) const {
    return m >= 1 && m <= kMaxAddress && monitors_[m] != nullptr;
}

const Unit::Tube* Unit::TubeAt(int m, int t) const {
    if (!Answering(m) || t < 1 || t > kTubes) return nullptr;
    return &monitors_[m]->tubes[t];
}

// Beam 0 gives the tube's total. A monitor that does not answer, or a tube or beam out of range,
// gives 0, as in the getters below.
std::uint64_t Unit::Sent(int m, int t, int b) const {
    const Tube* tube = TubeAt(m, t);
    return tube == nullptr ? 0 : BeamOrTotal(tube->sent, b);
}

std::uint64_t Unit::SentIntact(int m, int t, int b) const {
    const Tube* tube = TubeAt(m, t);
    return tube == nullptr ? 0 : BeamOrTotal(tube->intact, b);
}

std::uint64_t Unit::Crossed(int m, int t, int b) const {
    const Tube* tube = TubeAt(m, t);
    return tube == nullptr ? 0 : BeamOrTotal(tube->crossed, b);
}

std::uint64_t Unit::Pending(int m, int t) const {
    const Tube* tube = TubeAt(m, t);
    return tube == nullptr ? 0 : BeamOrTotal(tube->pending, 0);
}

int Unit::AnimalPosition(int m, int t) const {
    const Tube* tube = TubeAt(m, t);
    return tube == nullptr ? 0 : tube->pos;
}

void Unit::SetStill(bool still) {
    if (still != still_) ledger_.Event(now_us_, still ? "still" : "moving");
    still_ = still;
}

// A forced state of 0 or 1 overrides the schedule, and a negative one leaves it in charge. The
// scheduled gap includes its start but not its end: with the plug pulled after 10 s for 5 s, it is
// out at 10 s and in again at 15 s.
bool Unit::PlugIn() const {
    if (forced_plug_ >= 0) return forced_plug_ == 1;
    if (options_.pull_plug_after < 0) return true;
    const double s = static_cast<double>(now_us_) / 1e6;
    return !(s >= options_.pull_plug_after &&
             s < options_.pull_plug_after + options_.pull_plug_for);
}

bool Unit::Silent() const {
    if (forced_silent_ >= 0) return forced_silent_ == 1;
    if (options_.silent_after < 0) return false;
    const double s = static_cast<double>(now_us_) / 1e6;
    return s >= options_.silent_after && s < options_.silent_after + options_.silent_for;
}

// ------------------------------------------------------------------------------------ animals

// Flies are active by day, most of all around lights-on and lights-off, and rest by night.
double Unit::TimeOfDayActivity(std::int64_t at_us) const {
    // Wraps at midnight: a start at 79200 s (22:00) plus three hours gives 3600 s, or 01:00.
    const double day_seconds =
        std::fmod(options_.start_time_of_day + static_cast<double>(at_us) / 1e6, 86400.0);
    const double h = day_seconds / 3600.0;
    if (h < 7 || h >= 19) return 0.15;
    // The peaks lie at 8:00 and 18:00, where the value is about 2.5, and it falls to about 1 at
    // 13:00. The result is above 0 at every hour, which matters because AdvanceAnimals divides by
    // it.
    return 1.0 + 1.5 * std::exp(-(h - 8) * (h - 8) / 2) + 1.5 * std::exp(-(h - 18) * (h - 18) / 2);
}

// Plays each animal's acts one by one at their own times up to until_us. An act depends on its
// time, the tube's state and the tube's stream, not on the size of the step, so while still_ does
// not change, one call over 10 s gives the same life as ten calls over 1 s.
void Unit::AdvanceAnimals(std::int64_t until_us) {
    for (int m = 1; m <= kMaxAddress; ++m) {
        Monitor* mon = monitors_[m].get();
        if (mon == nullptr) continue;
        for (int t = 1; t <= kTubes; ++t) {
            Tube& f = mon->tubes[t];
            if (still_) {
                // A still animal does nothing; its life resumes from the moment it may move.
                f.next_us = std::max(f.next_us, until_us);
                // Both times move up together, which keeps next_us from passing the end of a rest.
                // If they stayed behind, the loop below would play all the missed acts at once
                // when the animal is let go.
                f.rest_end_us = std::max(f.rest_end_us, until_us);
                continue;
            }
            while (f.next_us <= until_us) {
                const std::int64_t at = f.next_us;
                const double activity = TimeOfDayActivity(at);
                if (f.walking) {
                    if (f.steps_left <= 0) {
                        // A bout ends in a rest, now and then in a long one (sleep).
                        f.walking = false;
                        // Low activity stretches the rests: at night, with 0.15, the usual mean of
                        // 90 s becomes 600 s and the long one of 1200 s becomes 8000 s.
                        const double mean = (Uniform(f.rng) < 0.1 ? 1200.0 : 90.0) / activity;
                        f.rest_end_us =
                            at + std::max<std::int64_t>(2 * kSecond, ExpMicros(f.rng, mean));
                        // The next act is a grooming or the end of the rest, whichever comes
                        // first.
                        f.next_us = std::min(f.rest_end_us, at + ExpMicros(f.rng, 25 / activity));
                        continue;
                    }
                    if (Uniform(f.rng) < 0.12) f.dir = -f.dir;
                    // Turns back at the ends of the tube: at beam 1 facing down, the animal goes
                    // to beam 2. This has to follow the random turn above, which could itself
                    // point out of the tube, as pos indexes the beam arrays.
                    if (f.pos + f.dir < 1 || f.pos + f.dir > kBeams) f.dir = -f.dir;
                    f.pos += f.dir;
                    // The animal breaks the beam it walks into; that beam counts.
                    ++f.pending[f.pos];
                    ++f.crossed[f.pos];
                    --f.steps_left;
                    // Steps are at least 0.3 s apart, 0.8 s on average before the pauses.
                    std::int64_t step = 300000 + ExpMicros(f.rng, 0.5);
                    if (Uniform(f.rng) < 0.08) step += ExpMicros(f.rng, 4);  // a pause in the bout
                    f.next_us = at + step;
                } else if (at >= f.rest_end_us) {
                    f.walking = true;
                    // The exponential draw serves as a plain number here: dividing by kSecond
                    // drops the time unit, so a draw of 7.4 gives 1 + 7 = 8 steps. Livelier hours
                    // give longer bouts.
                    f.steps_left = 1 + static_cast<int>(ExpMicros(f.rng, 6.0 * activity) / kSecond);
                    f.next_us = at + 200000 + ExpMicros(f.rng, 0.4);
                } else {
                    // Grooming in place breaks the same beam again: a count without a move.
                    ++f.pending[f.pos];
                    ++f.crossed[f.pos];
                    // The added 1 makes sure time moves on even when the draw is 0, or the loop
                    // could stay at the same moment.
                    f.next_us = std::min(f.rest_end_us, at + 1 + ExpMicros(f.rng, 25 / activity));
                }
            }
        }
    }
}

// ------------------------------------------------------------------------------------ requests

void Unit::Receive(std::string_view bytes) {
    // Bytes that arrive with the plug out are lost. Otherwise they join what is left of earlier
    // calls, so a request may come in pieces.
    if (!PlugIn()) return;
    in_.append(bytes.data(), bytes.size());
    ParseInput();
}

// Looks for requests that start with 255 and end with a checksum. Consumed bytes are erased once,
// after the loop, because data points into in_ and an erase on the way would shift the bytes under
// it.
void Unit::ParseInput() {
    std::size_t pos = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(in_.data());
    while (pos < in_.size()) {
        if (data[pos] != 255) {
            ++stats_.junk_bytes;
            bad_flags_ |= 2;
            ++pos;
            continue;
        }
        // The start of an unfinished request stays in in_ for the next call.
        if (in_.size() - pos < kRequestBytes) break;
        // A 255 inside means this header started no request: look again from there.
        std::size_t inner = 0;
        for (std::size_t k = 1; k < kRequestBytes; ++k) {
            if (data[pos + k] == 255) {
                inner = k;
                break;
            }
        }
        if (inner != 0) {
            stats_.junk_bytes += inner;
            bad_flags_ |= 2;
            pos += inner;
            continue;
        }
        const std::string_view head(in_.data() + pos, kRequestBytes - 1);
        // After a bad checksum only the start byte is skipped. The search above found no other 255
        // in the request, so its remaining bytes are then counted as junk and raise the junk flag
        // as well.
        if (Checksum(head) != data[pos + kRequestBytes - 1]) {
            ++stats_.bad_requests;
            bad_flags_ |= 1;
            ++pos;
            continue;
        }
        HandleRequest(data + pos);
        pos += kRequestBytes;
    }
    in_.erase(0, pos);
}

// Copies the request over the one before it, so a burst of requests leaves just the last to be
// served. Nothing is answered here: ProduceFrame picks the request up once the current job is
// done.
void Unit::HandleRequest(const unsigned char* r) {
    const int command = r[3];
    if (Silent() ||
        !(command == kKindCounts || command == kKindLevels || (command >= 1 && command <= 127))) {
        ++stats_.ignored_requests;
        return;
    }
    ++stats_.requests;
    ++requests_since_unit_frame_;
    std::copy(r, r + kRequestBytes, latest_.begin());
    have_request_ = true;
    request_pending_ = true;
}

// ------------------------------------------------------------------------------------ answers

// The unit works through one request at a time; a new request waits until the answer to the
// previous one has gone out, and only the latest one waiting is served. So while the computer
// asks every 40 ms, polling passes follow each other back to back.
void Unit::StartJob() {
    request_pending_ = false;
    job_.clear();
    job_pos_ = 0;
    const int command = latest_[3];
    if (command == kKindCounts) {
        // Reset at the start of a pass and counted up below, so that the unit's own frame can
        // report it.
        answered_in_pass_ = 0;
        pass_started_us_ = now_us_;
        ++pass_;
        for (int m = std::max<int>(latest_[1], 1); m <= latest_[2]; ++m) {
            Monitor* mon = monitors_[m].get();
            if (mon == nullptr) continue;
            // One draw decides for the whole pass. A monitor that misses it gets no frames, so its
            // crossings stay in pending for a later pass. A rate of 0 takes no draw from the fault
            // stream.
            if (mon->flaky > 0 && Uniform(fault_rng_) < mon->flaky) {
                ++stats_.missed_passes[m];
                mon->flags |= 4;
                ledger_.MonitorMissed(now_us_, pass_, m);
                continue;
            }
            ++answered_in_pass_;
            // Four frames a monitor, for the tubes from 0, 4, 8 and 12, counted from zero.
            for (int g = 0; g < kTubes; g += 4) job_.push_back({kKindCounts, m, g});
        }
        // Monitor 0 stands for the unit itself. Its frame goes last, when the number of monitors
        // that answered is final.
        job_.push_back({kKindCounts, 0, 0});
    } else if (command == kKindLevels) {
        // An address that does not answer leaves the job empty, and ProduceFrame then sends
        // nothing.
        if (Answering(latest_[1])) {
            for (int t = 0; t < kTubes; ++t) job_.push_back({kKindLevels, latest_[1], t});
        }
    } else if (Answering(latest_[1]) && latest_[2] >= 1 && latest_[2] <= kTubes) {
        for (int i = 0; i < options_.dump_frames_per_request; ++i) {
            // The request counts tubes from 1, the job from 0.
            job_.push_back({command, latest_[1], latest_[2] - 1});
        }
    }
}

// Makes the next frame that really goes on the line and puts it in tx_, passing over dropped ones.
// It starts the waiting request when the job runs out, and gives false when there is nothing to
// send.
bool Unit::ProduceFrame() {
    while (true) {
        if (job_pos_ >= job_.size()) {
            if (!request_pending_ || !have_request_) return false;
            StartJob();
            if (job_.empty()) return false;
        }
        const Job job = job_[job_pos_++];
        // The drop is decided before the frame is built, and a dropped frame is built all the
        // same: it uses up a sequence number and takes its crossings out of pending, so the reader
        // sees a gap and the counts are gone.
        const bool dropped = options_.drop_rate > 0 && Uniform(fault_rng_) < options_.drop_rate;
        // Only BuildCounts fills these, so without the reset a unit frame would hand the ledger
        // the crossings of the frame before it.
        for (auto& block : incs_) block.fill(0);
        std::string f = BuildFrame(job, dropped);
        if (job.monitor == 0) ++stats_.passes;
        if (dropped) {
            ++stats_.dropped_frames;
            // Several drops in a row make one gap, counted when the next frame goes out.
            gap_ = true;
            if (job.kind == kKindCounts)
                ledger_.FrameDropped(now_us_, pass_, job.monitor, job.tube, incs_);
            continue;
        }
        bool corrupted = false;
        if (options_.corrupt_rate > 0) {
            for (auto& c : f) {
                if (Uniform(fault_rng_) < options_.corrupt_rate) {
                    // Adding 1 to 255 modulo 256 changes the byte for certain, as adding 0 or 256
                    // would not.
                    c = static_cast<char>(static_cast<unsigned char>(c) +
                                          UniformInt(fault_rng_, 1, 255));
                    ++stats_.corrupted_bytes;
                    corrupted = true;
                }
            }
        }
        if (job.kind == kKindCounts && job.monitor != 0) {
            Monitor& mon = *monitors_[job.monitor];
            for (int i = 0; i < 4; ++i) {
                Tube& tube = mon.tubes[job.tube + 1 + i];
                for (int b = 1; b <= kBeams; ++b) {
                    tube.sent[b] += incs_[i][b];
                    if (!corrupted) tube.intact[b] += incs_[i][b];
                }
            }
            ++stats_.counts_frames;
        } else if (job.kind == kKindCounts) {
            ++stats_.unit_frames;
        } else if (job.kind == kKindLevels) {
            ++stats_.levels_frames;
        } else {
            ++stats_.dump_frames;
        }
        if (job.kind == kKindCounts) {
            ledger_.FrameOnLine(now_us_, pass_, job.monitor, job.tube, incs_, f, corrupted);
        } else {
            ledger_.OtherFrameOnLine(f);
        }
        if (corrupted) ++stats_.corrupted_frames;
        if (gap_) {
            ++stats_.sequence_gaps;
            gap_ = false;
        }
        ++stats_.frames;
        tx_ = std::move(f);
        tx_pos_ = 0;
        return true;
    }
}

std::string Unit::BuildFrame(const Job& job, bool dropped) {
    std::string f(kFrameBytes, '\0');
    f[0] = static_cast<char>(255);
    f[1] = static_cast<char>(job.monitor);
    f[2] = static_cast<char>(job.tube);
    f[3] = static_cast<char>(job.kind);
    f[4] = static_cast<char>(sequence_);
    // Runs from 0 to 254, which keeps the start byte 255 out of the sequence field.
    sequence_ = (sequence_ + 1) % 255;
    // This comes before the counts are built, so a backlog or carried-over flag found while
    // building this frame is reported by a later one.
    StatusItem(job, f);
    if (job.monitor != 0) {
        if (job.kind == kKindCounts) {
            BuildCounts(job, f, dropped);
        } else if (job.kind == kKindLevels) {
            BuildLevels(job, f);
        } else {
            BuildDump(job, f);
        }
    }
    // Must come last, as it covers the 63 bytes before it.
    f[63] = static_cast<char>(Checksum(std::string_view(f.data(), 63)));
    return f;
}

// Bytes 5 and 6: the unit reports on itself in its own frames, a monitor on itself in its frames.
void Unit::StatusItem(const Job& job, std::string& f) {
    int address = 0, value = 0;
    // One item a frame, in turn, so a full set from the unit takes four of its frames. Values stop
    // at 254 to keep 255 out of the frame.
    if (job.monitor == 0) {
        switch (unit_item_++ % 4) {
            case 0:  // monitors that answered in this pass
                address = ItemAddress(1, 4), value = std::min(answered_in_pass_, 254);
                break;
            case 1:  // requests since the previous frame of the unit
                address = ItemAddress(2, 1);
                value = static_cast<int>(std::min<std::uint64_t>(requests_since_unit_frame_, 254));
                requests_since_unit_frame_ = 0;
                break;
            case 2:  // flags: bad request checksum, junk before a request
                address = ItemAddress(3, 0), value = bad_flags_ & 15, bad_flags_ = 0;
                break;
            default:  // the longest pass, in 4 ms steps
                address = ItemAddress(4, 3);
                // Measured from the start of this pass, with now_us_ standing at the start of the
                // current Advance step. A pass of 100 ms gives 25, and from 1016 ms on the value
                // stays at 254.
                value = static_cast<int>(
                    std::min<std::int64_t>((now_us_ - pass_started_us_) / 4000, 254));
                break;
        }
    } else {
        Monitor& mon = *monitors_[job.monitor];
        switch (mon.item++ % 3) {
            case 0:  // firmware version
                address = ItemAddress(1, 4), value = 23;
                break;
            case 1:  // the largest backlog of one beam
                address = ItemAddress(2, 3), value = std::min(mon.max_backlog, 254);
                break;
            default:  // flags: crossings carried over, a missed pass
                // Reading the flags clears them, even if the frame carrying them is then dropped.
                address = ItemAddress(3, 0), value = mon.flags & 15, mon.flags = 0;
                break;
        }
    }
    f[5] = static_cast<char>(address);
    f[6] = static_cast<char>(value);
}

// Packs four tubes into blocks of nine bytes from byte 9 on: the tube's number, four bytes with
// two bits a beam for beams 1 to 16, and one byte for beam 17 and the position. What goes into the
// frame is left in incs_ for ProduceFrame and the ledger.
void Unit::BuildCounts(const Job& job, std::string& f, bool dropped) {
    Monitor& mon = *monitors_[job.monitor];
    for (int i = 0; i < 4; ++i) {
        Tube& tube = mon.tubes[job.tube + 1 + i];
        const int o = 9 + 9 * i;
        auto& inc = incs_[i];
        for (int b = 1; b <= kBeams; ++b) {
            // Two bits hold at most 3: of 5 waiting crossings 3 go now and 2 stay for the next
            // pass.
            inc[b] = static_cast<int>(std::min<std::uint32_t>(tube.pending[b], 3));
            mon.max_backlog = std::max(mon.max_backlog, static_cast<int>(tube.pending[b]));
        }
        // Four beams of 3 would make a byte of 255, the frame start: one count waits instead.
        for (int k = 0; k < 4; ++k) {
            if (inc[4 * k + 1] == 3 && inc[4 * k + 2] == 3 && inc[4 * k + 3] == 3 &&
                inc[4 * k + 4] == 3) {
                // Counts of 3, 3, 3 and 2 make 254. The crossing held back is not lost, since only
                // what inc says is taken from pending below.
                inc[4 * k + 4] = 2;
            }
        }
        f[o] = static_cast<char>(job.tube + i);
        for (int k = 0; k < 4; ++k) {
            f[o + 1 + k] = static_cast<char>((inc[4 * k + 1] << 6) | (inc[4 * k + 2] << 4) |
                                             (inc[4 * k + 3] << 2) | inc[4 * k + 4]);
        }
        // The position, 0 to 16, takes the low five bits and beam 17 the top two, so the byte is
        // at most 192 + 16 = 208.
        f[o + 5] = static_cast<char>((inc[17] << 6) | (tube.pos - 1));
        for (int b = 1; b <= kBeams; ++b) {
            if (tube.pending[b] > static_cast<std::uint32_t>(inc[b])) mon.flags |= 1;
            tube.pending[b] -= static_cast<std::uint32_t>(inc[b]);
        }
    }
    if (dropped) return;
    // Two more items in the last bytes of the tube blocks: the darkest and the brightest beam
    // level of one tube of the group, in 16ths.
    // (The darkest beam is the animal's; the brightest is the tube's brightest at rest.)
    const int r = mon.group_item++ % 4 + 1;
    const Tube& tube = mon.tubes[job.tube + r];
    const int lo = LevelOf(tube, tube.pos, level_rng_);
    const int hi = std::min(2047, tube.brightest + UniformInt(level_rng_, 0, 15));
    f[17] = static_cast<char>(ItemAddress(r, 2));
    f[26] = static_cast<char>(lo / 16);
    f[35] = static_cast<char>(ItemAddress(r, 3));
    f[44] = static_cast<char>(hi / 16);
}

// The light a beam's detector sees: dark where the animal stands, dimmer next to it.
int Unit::LevelOf(const Tube& tube, int beam, std::uint64_t& rng) const {
    // With a base of 1600 and no noise, a beam next to the animal reads 1120, while the animal's
    // own beam reads 210 to 290 whatever its base.
    int level = tube.base_level[beam] + UniformInt(rng, -15, 15);
    const int d = std::abs(beam - tube.pos);
    if (d == 0) {
        level = 250 + UniformInt(rng, -40, 40);
    } else if (d == 1) {
        level = level * 7 / 10;
    }
    return std::clamp(level, 0, 2047);
}

void Unit::BuildLevels(const Job& job, std::string& f) {
    const Tube& tube = monitors_[job.monitor]->tubes[job.tube + 1];
    for (int i = 0; i < kBeams; ++i) {
        const int level = LevelOf(tube, i + 1, level_rng_);
        // The level is split as 16 times the first byte plus the second: 1500 gives 93 and 12. As
        // levels stop at 2047, the first byte is at most 127.
        f[9 + 2 * i] = static_cast<char>(level / 16);
        f[10 + 2 * i] = static_cast<char>(level % 16);
    }
}

// One sample of five detectors of the tube, from the beam the dump code chooses.
void Unit::BuildDump(const Job& job, std::string& f) {
    Tube& tube = monitors_[job.monitor]->tubes[job.tube + 1];
    // Gives 1 to 13, so that five beams fit within 17. Code 20 gives 7, which means beams 7 to 11.
    const int first = (job.kind - 1) % (kBeams - 4) + 1;
    int marks = 0;
    for (int k = 1; k <= 5; ++k) {
        const int beam = first + k - 1;
        const int s = LevelOf(tube, beam, level_rng_);
        const bool blocked = tube.pos == beam;
        // The low seven bits go first, then the high four: 1500 gives 92 and 11. Bit 6 of the
        // second byte marks the beam the animal stands on.
        f[7 + 2 * k] = static_cast<char>(s & 127);
        f[8 + 2 * k] = static_cast<char>(((s >> 7) & 15) | (blocked ? 64 : 0));
        // The mark says that the beam was crossed since a dump last covered it. The first of the
        // five beams gets bit 4 and the last bit 0.
        if (tube.crossed[beam] != tube.crossed_at_dump[beam]) marks |= 1 << (5 - k);
        tube.crossed_at_dump[beam] = tube.crossed[beam];
    }
    f[19] = static_cast<char>(marks);
    f[20] = static_cast<char>(tube.pos - 1);
}

// ------------------------------------------------------------------------------------ the line

// The rest of the pass under way will not be sent: its crossings wait in the monitors.
void Unit::UnsentRest(const char* why) {
    // Frames from job_pos_ on have not been built, so their crossings are still in pending. The
    // callers must run this before they clear the job. Levels and dump frames carry no crossings
    // and are not recorded.
    if (latest_[3] != kKindCounts) return;
    for (std::size_t i = job_pos_; i < job_.size(); ++i) {
        ledger_.FrameUnsent(now_us_, pass_, job_[i].monitor, job_[i].tube, why);
    }
}

// Ends everything under way when the plug comes out. The unsent frames are recorded first, while
// the job still exists, then the frame on the line and the bytes that nobody has taken from out_
// yet.
void Unit::Unplugged() {
    UnsentRest("plug-out");
    ledger_.LoseCurrent(Loss::kCut);
    ledger_.Lost(taken_, taken_ + out_.size(), Loss::kCut);
    // The discarded bytes still count as passed, so taken_ goes on being the offset of the first
    // byte in out_ for whatever is sent after the plug returns.
    taken_ += out_.size();
    tx_.clear();
    tx_pos_ = 0;
    out_.clear();
    in_.clear();
    job_.clear();
    job_pos_ = 0;
    have_request_ = false;
    request_pending_ = false;
    line_idle_ = true;
}

void Unit::Advance(std::int64_t microseconds) {
    if (microseconds <= 0) return;
    const std::int64_t target = now_us_ + microseconds;
    // The animals go first, so frames made in this step can carry crossings up to its end. now_us_
    // stays at the start of the step until the end, and ledger records made here bear that time.
    AdvanceAnimals(target);

    // The plug and the silence are looked at once, at the start of the step, and hold for all of
    // it.
    const bool plugged = PlugIn();
    if (!plugged && was_plugged_) {
        ++stats_.plug_pulls;
        ledger_.Event(now_us_, "plug-out");
        Unplugged();
    } else if (plugged && !was_plugged_) {
        ledger_.Event(now_us_, "plug-in");
    }
    was_plugged_ = plugged;
    const bool silent = Silent();
    // Silence drops the rest of the job and the waiting request, but a frame already in tx_ goes
    // out to its last byte.
    if (silent && !was_silent_) {
        ++stats_.silences;
        ledger_.Event(now_us_, "silent");
        UnsentRest("silent");
        job_.clear();
        job_pos_ = 0;
        request_pending_ = false;
    }
    if (!silent && was_silent_) ledger_.Event(now_us_, "answering");
    was_silent_ = silent;
    if (!plugged) {
        now_us_ = target;
        return;
    }

    // The line carries one byte per 1/23040 s. Time it stood idle is not banked, so bytes
    // never come faster than that.
    const std::int64_t target_units = target * kLineBytesPerSecond;
    // A busy line keeps the fraction of a byte left from the last step. Steps of 100 microseconds
    // are worth 2.304 bytes each, so they send 2, 2, 2 and then 3 bytes.
    if (line_idle_) line_clock_ = std::max(line_clock_, now_us_ * kLineBytesPerSecond);
    while (true) {
        if (tx_pos_ >= tx_.size()) {
            tx_.clear();
            tx_pos_ = 0;
            if (silent || !ProduceFrame()) {
                line_idle_ = true;
                break;
            }
        }
        if (line_clock_ + kByteUnits > target_units) {
            line_idle_ = false;
            break;
        }
        line_clock_ += kByteUnits;
        // Send the bytes that fit in the time left at once.
        const std::int64_t room = (target_units - line_clock_) / kByteUnits;
        // The first byte is already paid for above, hence the + 1 here and the n - 1 below. With
        // 2304000 units left, the first byte leaves 1304000, room is 1 and n is 2.
        const std::size_t n =
            std::min<std::size_t>(tx_.size() - tx_pos_, static_cast<std::size_t>(room) + 1);
        line_clock_ += static_cast<std::int64_t>(n - 1) * kByteUnits;
        stats_.bytes_out += n;
        // Bytes beyond the cap are lost but still take their time on the line. The ledger is told
        // just of those that fit, which keeps its offsets in step with out_ and taken_.
        const std::size_t fits =
            out_.size() < kOutputCap ? std::min(n, kOutputCap - out_.size()) : 0;
        out_.append(tx_, tx_pos_, fits);
        stats_.overflow_bytes += n - fits;
        ledger_.BytesOut(fits);
        if (fits < n) ledger_.LoseCurrent(Loss::kUnwritten);
        tx_pos_ += n;
    }
    now_us_ = target;
}

// Gives fewer bytes than asked for when out_ holds less, and moves taken_ on by the same number.
std::string Unit::TakeOutput(std::size_t max_bytes) {
    const std::size_t n = std::min(max_bytes, out_.size());
    std::string taken = out_.substr(0, n);
    out_.erase(0, n);
    taken_ += n;
    return taken;
}

}  // namespace vig::sim

// ------------------------------------------------------------------------------------ ledger

namespace vig::sim {

// The field orders given here must match what LedgerTotals writes.
std::string Unit::LedgerHeader() {
    return "# hbox-sim ledger: what the simulated unit sent and what became of it.\n"
           "# One record a line, fields separated by one tab; times are seconds since the start.\n"
           "# start\tUNIX-SECONDS\tSEED                wall clock at time 0\n"
           "# event\tT\tWHAT                           plug-out plug-in silent answering still "
           "moving\n"
           "# missed\tT\tPASS\tMONITOR                  a monitor did not answer the pass\n"
           "# unsent\tT\tPASS\tMONITOR\tGROUP\tWHY      a frame of the pass was never made "
           "(silent,\n"
           "#                                           plug-out); its crossings wait in the "
           "monitor\n"
           "# lost\tT\tPASS\tMONITOR\tGROUP\tWHY\tCROSSINGS  a frame (MONITOR 0: the unit's own) "
           "that\n"
           "#     did not reach the reader whole: dropped, corrupted, unframed (the next frame's "
           "start\n"
           "#     byte was corrupted), cut (plug pulled), unwritten (the terminal was full), "
           "unread\n"
           "# garbled\tT\tPASS\tMONITOR\tGROUP\tCROSSINGS  a corrupted frame that passes every "
           "check:\n"
           "#     a reader takes the crossings it claims for that monitor and group\n"
           "# At the end, once the simulator has stopped:\n"
           "# crossings\tMONITOR\tTUBE\tBEAM\tCROSSED\tSENT\tDELIVERED\tLOST\tGARBLED\n"
           "#     CROSSED by the animal, SENT in frames (dropped ones included), DELIVERED whole "
           "to\n"
           "#     the reader, LOST on the way (SENT = DELIVERED + LOST), GARBLED claimed by "
           "garbled frames\n"
           "# passes\tPASSES\tDROPPED\tCORRUPTED\tUNFRAMED\tCUT\tUNWRITTEN\tUNREAD  frames lost by "
           "reason\n"
           "# end\tT\tUNIX-SECONDS                      the ledger is complete\n";
}

std::string Unit::LedgerTotals() const {
    std::string out;
    // Large enough for the longest line: five 20-digit counts, three ints of up to 11 characters
    // and the fixed text come to 152 characters with the final zero.
    char line[160];
    for (int m = 1; m <= kMaxAddress; ++m) {
        // A monitor that does not answer still gets its lines if garbled frames claimed crossings
        // for it.
        bool garbled = false;
        for (int t = 1; t <= kTubes && !garbled; ++t) garbled = ledger_.Garbled(m, t, 0) != 0;
        if (!Answering(m) && !garbled) continue;
        for (int t = 1; t <= kTubes; ++t) {
            for (int b = 1; b <= kBeams; ++b) {
                const std::uint64_t delivered = ledger_.Delivered(m, t, b);
                const std::uint64_t lost = ledger_.LostCrossings(m, t, b);
                // Taken as the sum instead of from the tubes' own sent counters, which leave out
                // dropped frames, so SENT = DELIVERED + LOST holds on every line.
                const std::uint64_t sent = delivered + lost;
                std::snprintf(line, sizeof line,
                              "crossings\t%d\t%d\t%d\t%llu\t%llu\t%llu\t%llu\t%llu\n", m, t, b,
                              static_cast<unsigned long long>(Crossed(m, t, b)),
                              static_cast<unsigned long long>(sent),
                              static_cast<unsigned long long>(delivered),
                              static_cast<unsigned long long>(lost),
                              static_cast<unsigned long long>(ledger_.Garbled(m, t, b)));
                out += line;
            }
        }
    }
    out += "passes\t" + std::to_string(pass_);
    // The order is that of the columns named in the header, so a new reason has to be added in
    // both places.
    for (Loss why : {Loss::kDropped, Loss::kCorrupted, Loss::kUnframed, Loss::kCut,
                     Loss::kUnwritten, Loss::kUnread}) {
        out += "\t" + std::to_string(ledger_.Losses(why));
    }
    out += "\n";
    return out;
}

}  // namespace vig::sim
