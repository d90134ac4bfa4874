#include "plot_zone.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace vig::plot {

namespace {

// Seconds from 1 January 1970 to 1 January 2000.
constexpr std::int64_t kUnix2000 = 946684800;
constexpr std::int64_t kDaySeconds = 86400;
// Offsets change months apart: stepping by a few hours and halving the step where the offset
// differs finds every change to the second.
constexpr std::int64_t kScanStep = 6 * 3600;

std::string ZoneFolder() {
    const char* dir = std::getenv("TZDIR");
    return dir != nullptr && *dir != '\0' ? dir : "/usr/share/zoneinfo";
}

// TZ set to a zone for the life of the object, and put back as it was after.
class ZoneScope {
  public:
    explicit ZoneScope(const std::string& name) : set_(!name.empty()) {
        if (!set_) {
            tzset();  // the machine's zone as TZ says now
            return;
        }
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv("TZ", name.c_str(), 1);
        tzset();
    }
    ~ZoneScope() {
        if (!set_) return;
        if (had_) {
            setenv("TZ", old_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    ZoneScope(const ZoneScope&) = delete;
    ZoneScope& operator=(const ZoneScope&) = delete;

  private:
    bool set_ = false, had_ = false;
    std::string old_;
};

struct State {
    long offset = 0;
    int dst = 0;
    bool operator==(const State&) const = default;
};

State StateAt(std::int64_t instant) {
    const std::time_t t = static_cast<std::time_t>(instant + kUnix2000);
    std::tm tm{};
    if (localtime_r(&t, &tm) == nullptr) return {};
    return {tm.tm_gmtoff, tm.tm_isdst > 0 ? 1 : 0};
}

// The standard offset at an instant, found as the recording program finds it: the offset in
// force when it is not daylight saving, else the one in force a few months away (southern
// zones save in the other half of the year), else an hour less.
long StandardAt(std::int64_t instant) {
    const State here = StateAt(instant);
    if (here.dst == 0) return here.offset;
    constexpr std::int64_t kMonth = 30 * kDaySeconds;
    for (const std::int64_t away : {3 * kMonth, -3 * kMonth, 6 * kMonth, -6 * kMonth}) {
        const State there = StateAt(instant + away);
        if (there.dst == 0) return there.offset;
    }
    return here.offset - 3600;
}

}  // namespace

const ZonePeriod& ZoneRules::At(std::int64_t instant) const {
    const auto after =
        std::upper_bound(periods.begin(), periods.end(), instant,
                         [](std::int64_t t, const ZonePeriod& p) { return t < p.begin; });
    return after == periods.begin() ? periods.front() : *(after - 1);
}

std::vector<std::int64_t> ZoneRules::InstantsOf(std::int64_t wall) const {
    std::vector<std::int64_t> out;
    // Offsets stay within a day of UTC: only periods near the wall time can hold it.
    auto i = std::upper_bound(periods.begin(), periods.end(), wall - 2 * kDaySeconds,
                              [](std::int64_t t, const ZonePeriod& p) { return t < p.begin; });
    if (i != periods.begin()) --i;
    for (; i != periods.end() && i->begin <= wall + 2 * kDaySeconds; ++i) {
        const std::int64_t instant = wall - i->offset;
        const bool from = i == periods.begin() || instant >= i->begin;
        const bool to = i + 1 == periods.end() || instant < (i + 1)->begin;
        if (from && to) out.push_back(instant);
    }
    return out;
}

std::vector<ClockChange> ZoneRules::Changes() const {
    std::vector<ClockChange> out;
    for (std::size_t i = 1; i < periods.size(); ++i) {
        if (periods[i].offset != periods[i - 1].offset) {
            out.push_back({periods[i].begin, periods[i - 1].offset, periods[i].offset});
        }
    }
    return out;
}

bool ZoneRules::Saves() const {
    return std::any_of(periods.begin(), periods.end(),
                       [](const ZonePeriod& p) { return p.offset != p.standard; });
}

std::string OffsetText(int seconds_east) {
    const int minutes = (seconds_east < 0 ? -seconds_east : seconds_east) / 60;
    std::string text =
        std::string("UTC") + (seconds_east < 0 ? "-" : "+") + std::to_string(minutes / 60);
    if (minutes % 60 != 0) {
        text += ":" + std::string(minutes % 60 < 10 ? "0" : "") + std::to_string(minutes % 60);
    }
    return text;
}

bool ZoneExists(const std::string& name, std::string& why) {
    const auto refuse = [&](const std::string& what) {
        why = what + " (want a zone of the database such as Europe/London)";
        return false;
    };
    if (name.empty()) return refuse("no zone named");
    if (name.front() == '/' || name.find("..") != std::string::npos) {
        return refuse("not a zone name");
    }
    // The database holds one file per zone, beginning with its magic bytes.
    std::ifstream file(std::filesystem::path(ZoneFolder()) / name, std::ios::binary);
    char magic[4] = {};
    if (!file || !file.read(magic, 4) || std::string(magic, 4) != "TZif") {
        return refuse("no such zone");
    }
    return true;
}

std::string MachineZoneName() {
    if (const char* tz = std::getenv("TZ"); tz != nullptr) {
        std::string name = tz;
        if (!name.empty() && name.front() == ':') name.erase(0, 1);
        return name.empty() ? "UTC" : name;
    }
    std::error_code ec;
    const std::string target = std::filesystem::read_symlink("/etc/localtime", ec).string();
    const std::size_t at = target.find("zoneinfo/");
    if (!ec && at != std::string::npos) return target.substr(at + 9);
    return "the machine's zone";
}

std::optional<ZoneRules> LoadZone(const std::string& name, std::int64_t from, std::int64_t to,
                                  std::string& why) {
    if (!name.empty() && !ZoneExists(name, why)) return std::nullopt;
    ZoneRules rules;
    rules.name = name.empty() ? MachineZoneName() : name;
    const ZoneScope scope(name);
    const std::int64_t first = std::min(from, to) - 3 * kDaySeconds;
    const std::int64_t last = std::max(from, to) + 3 * kDaySeconds;
    State before = StateAt(first);
    rules.periods.push_back({first, static_cast<int>(before.offset), 0});
    for (std::int64_t t = first; t < last;) {
        const std::int64_t next = std::min(t + kScanStep, last);
        if (StateAt(next) == before) {
            t = next;
            continue;
        }
        std::int64_t lo = t, hi = next;  // before at lo, something else at hi
        while (hi - lo > 1) {
            const std::int64_t mid = lo + (hi - lo) / 2;
            (StateAt(mid) == before ? lo : hi) = mid;
        }
        before = StateAt(hi);
        rules.periods.push_back({hi, static_cast<int>(before.offset), 0});
        t = hi;
    }
    for (std::size_t i = 0; i < rules.periods.size(); ++i) {
        ZonePeriod& p = rules.periods[i];
        const std::int64_t end = i + 1 < rules.periods.size() ? rules.periods[i + 1].begin : last;
        p.standard = static_cast<int>(StandardAt(p.begin + (end - p.begin) / 2));
    }
    // A change of the daylight-saving flag alone moves no clock.
    std::vector<ZonePeriod> merged;
    for (const ZonePeriod& p : rules.periods) {
        if (!merged.empty() && merged.back().offset == p.offset &&
            merged.back().standard == p.standard) {
            continue;
        }
        merged.push_back(p);
    }
    rules.periods = std::move(merged);
    return rules;
}

}  // namespace vig::plot
