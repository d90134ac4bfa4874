// What became of every frame of a polling pass and of the crossings it carried.
#include "ledger.h"

#include <cstdio>

namespace vig::sim {

namespace {

// Frames put on the line wait in a queue, in the order of their bytes in the output stream, until
// it is known whether their crossings were delivered or lost. Push places a frame at line_end_, so
// BytesOut must have counted the bytes of the frame before it first. Later calls can only mark a
// loss on a waiting frame; Settle then books it into the totals and the text records, and it
// leaves the queue. Losses must therefore be reported with Lost before Read moves past them, and
// Close comes last. Dropped frames have no bytes and go straight to Settle.
constexpr int kMonitors = 255, kTubeSlots = 17, kBeamSlots = 18;

// Flat index with slot 0 of each dimension left unused, so that monitors, tubes and beams keep
// their 1-based numbers: (1, 1, 1) gives (17 + 1) * 18 + 1 = 325, and (254, 16, 17) gives 78029,
// the last element. It checks no bounds; callers do.
std::size_t At(int m, int t, int b) {
    return (static_cast<std::size_t>(m) * kTubeSlots + static_cast<std::size_t>(t)) * kBeamSlots +
           static_cast<std::size_t>(b);
}

int Total(const FrameIncrements& incs) {
    int n = 0;
    for (const auto& block : incs) {
        for (int b = 1; b <= 17; ++b) n += block[b];
    }
    return n;
}

std::string Seconds(std::int64_t t_us) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(t_us) / 1e6);
    return text;
}

// What a reader takes from a frame: it starts with 255, holds no other 255 and its checksum
// holds. Counts frames name a monitor and a group of four tubes.
bool PassesChecks(std::string_view f) {
    if (f.size() != 64 || static_cast<unsigned char>(f[0]) != 255) return false;
    int sum = 0;
    for (int i = 0; i < 63; ++i) {
        if (i > 0 && static_cast<unsigned char>(f[i]) == 255) return false;
        sum += static_cast<unsigned char>(f[i]);
    }
    // The second modulus keeps the checksum itself from being 255, the start mark: a sum of 511
    // gives 255, then 0.
    return static_cast<unsigned char>(f[63]) == (sum % 256) % 255;
}

// Unpacks two-bit counts, four beams to a byte from the high bits down, with beam 17 in the top
// bits of a fifth byte. For block 1, beam 6: o is 18, the byte is f[20] and the shift is 4.
FrameIncrements Claimed(std::string_view f) {
    FrameIncrements incs{};
    for (int i = 0; i < 4; ++i) {
        const int o = 9 + 9 * i;
        for (int b = 1; b <= 17; ++b) {
            const int byte =
                static_cast<unsigned char>(b <= 16 ? f[o + 1 + (b - 1) / 4] : f[o + 5]);
            const int shift = b <= 16 ? 6 - 2 * ((b - 1) % 4) : 6;
            incs[i][b] = (byte >> shift) & 3;
        }
    }
    return incs;
}

}  // namespace

const char* LossName(Loss loss) {
    switch (loss) {
        case Loss::kNone:
            return "none";
        case Loss::kDropped:
            return "dropped";
        case Loss::kCorrupted:
            return "corrupted";
        case Loss::kUnframed:
            return "unframed";
        case Loss::kCut:
            return "cut";
        case Loss::kUnwritten:
            return "unwritten";
        case Loss::kUnread:
            return "unread";
    }
    return "?";
}

Ledger::Ledger()
    : delivered_(kMonitors * kTubeSlots * kBeamSlots),
      lost_(kMonitors * kTubeSlots * kBeamSlots),
      garbled_(kMonitors * kTubeSlots * kBeamSlots) {}

std::uint64_t Ledger::Sum(const std::vector<std::uint64_t>& v, int m, int t, int b) const {
    // Out-of-range arguments read as 0, so callers may ask for any monitor, tube or beam.
    if (m < 1 || m >= kMonitors || t < 1 || t >= kTubeSlots || b < 0 || b >= kBeamSlots) return 0;
    if (b > 0) return v[At(m, t, b)];
    std::uint64_t sum = 0;
    for (int i = 1; i < kBeamSlots; ++i) sum += v[At(m, t, i)];
    return sum;
}

void Ledger::Record(const std::string& line) {
    records_ += line;
    records_ += '\n';
}

void Ledger::FrameDropped(std::int64_t t_us, std::uint64_t pass, int monitor, int group,
                          const FrameIncrements& incs) {
    OpenFrame f{t_us, pass, monitor, group, incs, line_end_, true, false};
    f.loss = Loss::kDropped;
    Settle(f);
}

void Ledger::FrameOnLine(std::int64_t t_us, std::uint64_t pass, int monitor, int group,
                         const FrameIncrements& incs, std::string_view bytes, bool corrupted) {
    OpenFrame f{t_us, pass, monitor, group, incs, line_end_, true, false};
    Push(f, bytes, corrupted);
}

void Ledger::OtherFrameOnLine(std::string_view bytes) {
    OpenFrame f{0, 0, 0, 0, {}, line_end_, false, false};
    Push(f, bytes, false);
}

void Ledger::Push(OpenFrame f, std::string_view bytes, bool corrupted) {
    // Taken from the bytes themselves, so a levels or dump frame with a damaged start also hides
    // the end of the frame before it, though it is pushed as not corrupted.
    f.bad_start = !bytes.empty() && static_cast<unsigned char>(bytes[0]) != 255;
    if (corrupted) {
        f.loss = Loss::kCorrupted;
        // One changed byte nearly always breaks the checksum, but two may cancel out: a
        // reader then takes what the frame claims.
        f.passes_checks = PassesChecks(bytes);
        if (f.passes_checks && static_cast<unsigned char>(bytes[3]) == 128) {
            f.claimed_monitor = static_cast<unsigned char>(bytes[1]);
            f.claimed_group = static_cast<unsigned char>(bytes[2]);
            f.claimed = Claimed(bytes);
        }
    }
    open_.push_back(f);
}

void Ledger::LoseCurrent(Loss why) {
    if (open_.empty()) return;
    OpenFrame& f = open_.back();
    // A frame whose 64 bytes are all out already is left as it is.
    if (f.offset + 64 > line_end_) NeverRead(f, why);
}

void Ledger::FrameUnsent(std::int64_t t_us, std::uint64_t pass, int monitor, int group,
                         const char* why) {
    Record("unsent\t" + Seconds(t_us) + "\t" + std::to_string(pass) + "\t" +
           std::to_string(monitor) + "\t" + std::to_string(group) + "\t" + why);
}

void Ledger::MonitorMissed(std::int64_t t_us, std::uint64_t pass, int monitor) {
    Record("missed\t" + Seconds(t_us) + "\t" + std::to_string(pass) + "\t" +
           std::to_string(monitor));
}

void Ledger::Event(std::int64_t t_us, const std::string& what) {
    Record("event\t" + Seconds(t_us) + "\t" + what);
}

void Ledger::Lost(std::uint64_t from, std::uint64_t to, Loss why) {
    if (from >= to) return;
    for (OpenFrame& f : open_) {
        // Ranges are half-open and one shared byte is enough: losing [120, 130) marks both the
        // frame at 64 and the frame at 128.
        if (f.offset < to && from < f.offset + 64) NeverRead(f, why);
    }
}

void Ledger::NeverRead(OpenFrame& f, Loss why) {
    // The first cause stays: a corrupted frame that is later left unread still counts as
    // corrupted.
    if (f.loss == Loss::kNone) f.loss = why;
    // A corrupted frame that would have passed every check is taken only by a reader that
    // gets all of it: left unread, cut or unwritten, it claims nothing.
    f.passes_checks = false;
}

void Ledger::Read(std::uint64_t offset) {
    // The newest frame stays open until the next one shows where it ends.
    while (open_.size() > 1) {
        OpenFrame& f = open_.front();
        // Only a frame with no loss so far waits for the reader to pass its last byte; one already
        // marked can be settled as soon as a next frame exists.
        if (f.loss == Loss::kNone && f.offset + 64 > offset) break;
        const OpenFrame& next = open_[1];
        // The damaged start matters only if it directly follows a complete frame and has itself
        // reached the output.
        if (next.bad_start && next.offset == f.offset + 64 && next.offset < line_end_) {
            if (f.loss == Loss::kNone) f.loss = Loss::kUnframed;
            f.passes_checks = false;
        }
        Settle(f);
        open_.pop_front();
    }
}

void Ledger::Close() {
    Read(line_end_);
    if (!open_.empty()) {
        OpenFrame& f = open_.front();
        if (f.offset + 64 > line_end_) NeverRead(f, Loss::kCut);
        Settle(f);
        open_.pop_front();
    }
}

void Ledger::Settle(OpenFrame& f) {
    // Frames of other kinds have done their work as delimiters and leave no trace in totals or
    // records.
    if (!f.counts) return;
    if (f.loss != Loss::kNone) ++losses_[static_cast<int>(f.loss)];
    // The unit's own frames (monitor 0) count among the losses but carry no crossings. Group 12 is
    // the highest because its four blocks are tubes 13 to 16.
    const bool to_monitor =
        f.monitor >= 1 && f.monitor < kMonitors && f.group >= 0 && f.group <= 12;
    if (to_monitor) {
        auto& totals = f.loss == Loss::kNone ? delivered_ : lost_;
        for (int i = 0; i < 4; ++i) {
            for (int b = 1; b <= 17; ++b) {
                totals[At(f.monitor, f.group + 1 + i, b)] +=
                    static_cast<std::uint64_t>(f.incs[i][b]);
            }
        }
    }
    if (f.loss != Loss::kNone) {
        Record("lost\t" + Seconds(f.t_us) + "\t" + std::to_string(f.pass) + "\t" +
               std::to_string(f.monitor) + "\t" + std::to_string(f.group) + "\t" +
               LossName(f.loss) + "\t" + std::to_string(Total(f.incs)));
    }
    // A corrupted frame a reader takes all the same, when nothing else kept it from the reader.
    const bool taken = f.loss == Loss::kCorrupted && f.passes_checks;
    // This comes on top of the loss booked above: the real crossings are lost, while the claimed
    // ones may land on another monitor or group, whichever the changed bytes name.
    if (taken && f.claimed_monitor >= 1 && f.claimed_monitor < kMonitors && f.claimed_group <= 12) {
        for (int i = 0; i < 4; ++i) {
            for (int b = 1; b <= 17; ++b) {
                garbled_[At(f.claimed_monitor, f.claimed_group + 1 + i, b)] +=
                    static_cast<std::uint64_t>(f.claimed[i][b]);
            }
        }
        Record("garbled\t" + Seconds(f.t_us) + "\t" + std::to_string(f.pass) + "\t" +
               std::to_string(f.claimed_monitor) + "\t" + std::to_string(f.claimed_group) + "\t" +
               std::to_string(Total(f.claimed)));
    }
}

std::string Ledger::TakeNewRecords() {
    std::string out;
    // The swap empties records_, so each record is handed out once.
    out.swap(records_);
    return out;
}

}  // namespace vig::sim
