// The tick's reading of the clocks, and what the wall clock did between two ticks.
#include "core/clocks.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace vig {

int Clocks::WallSecond(platform::Clock& clock, bool standard) {
    // Times are 32-bit counts since 2000 (they reach 2068); a clock beyond them stops at the ends,
    // far enough from the limit that adding an interval cannot overflow.
    const std::int64_t now =
        standard ? clock.StandardSecondsSince2000() : clock.LocalSecondsSince2000();
    constexpr std::int64_t kLimit = std::numeric_limits<int>::max() - 2 * 86400;
    return static_cast<int>(std::clamp<std::int64_t>(now, -kLimit, kLimit));
}

std::int64_t Clocks::SavingNow(platform::Clock& clock) {
    // The two reads may straddle a second; savings are whole minutes everywhere.
    const std::int64_t saving = clock.LocalSecondsSince2000() - clock.StandardSecondsSince2000();
    return (saving >= 0 ? saving + 30 : saving - 30) / 60 * 60;
}

Clocks::WallNews Clocks::Read(platform::Clock& clock, bool standard) {
    // The longest gap between ticks goes to the status table: it shows how late the timer ran.
    ticks_before_ = ticks_;
    ticks_ = clock.Ticks();
    if (tick_seen_ && ticks_ - ticks_before_ > longest_gap_) longest_gap_ = ticks_ - ticks_before_;
    tick_seen_ = true;
    elapsed_ms_ = clock.ElapsedMilliseconds();
    second_ = WallSecond(clock, standard);

    WallNews news;
    if (second_ < 0 && !before_2000_said_) {
        before_2000_said_ = true;
        news.before_2000 = true;
    }
    news.step = WatchSteps(clock);
    news.saving = WatchSaving(clock);
    return news;
}

std::optional<std::int64_t> Clocks::WatchSteps(platform::Clock& clock) {
    if (!second_seen_) {
        anchor_ = second_;
        anchor_ms_ = elapsed_ms_;
        elapsed_handed_ms_ = elapsed_ms_;
        return std::nullopt;
    }
    // How far the wall clock has moved beyond the time that really passed since the anchor. The
    // anchor is taken at the first tick of a wall-clock second, so without a step this stays
    // within a second; the tolerance of 2 s leaves room for a tick held up for a while.
    const std::int64_t drift_ms =
        (static_cast<std::int64_t>(second_) - anchor_) * 1000 - (elapsed_ms_ - anchor_ms_);
    std::optional<std::int64_t> step;
    if (std::llabs(drift_ms) > 2000) {
        // The wall clock shows whole seconds: now it lags its true time by the fraction of a
        // second that has passed since it last turned, which, as the anchor was taken when it
        // turned, is the elapsed time since the anchor modulo a second.
        const std::int64_t since_anchor = elapsed_ms_ - anchor_ms_;
        const std::int64_t step_ms = drift_ms + since_anchor % 1000;
        std::int64_t seconds = (step_ms >= 0 ? step_ms + 500 : step_ms - 500) / 1000;
        // With local stamps a change of daylight saving is a step too. Measured against the
        // elapsed clock it can come out a second off (a tick held up as the hour turned), but
        // the zone's offset tells it exactly, and the entry after it names the change.
        if (saving_seen_) {
            const std::int64_t change = SavingNow(clock) - *saving_seen_;
            if (change != 0 && std::llabs(seconds - change) <= 2) seconds = change;
        }
        step = seconds;
        anchor_ = second_;
        anchor_ms_ = elapsed_ms_;
    } else if (second_ != anchor_) {
        anchor_ = second_;
        anchor_ms_ = elapsed_ms_;
    }
    return step;
}

std::optional<bool> Clocks::WatchSaving(platform::Clock& clock) {
    // Once a second is enough: saving begins and ends on a whole hour.
    if (saving_seen_ && second_ == saving_checked_second_) return std::nullopt;
    saving_checked_second_ = second_;
    const std::int64_t saving = SavingNow(clock);
    std::optional<bool> began;
    if (saving_seen_ && saving != *saving_seen_) began = saving > *saving_seen_;
    saving_seen_ = saving;
    return began;
}

bool Clocks::NewSecond() {
    if (second_seen_ && second_ == second_before_) return false;
    second_seen_ = true;
    second_before_ = second_;
    return true;
}

int Clocks::ElapsedSeconds() {
    constexpr std::int64_t kMost = std::numeric_limits<int>::max() / 2;
    const std::int64_t ms = std::max<std::int64_t>(0, elapsed_ms_ - elapsed_handed_ms_);
    const std::int64_t seconds = std::min((ms + 500) / 1000, kMost);
    elapsed_handed_ms_ += seconds * 1000;
    return static_cast<int>(seconds);
}

int Clocks::TakeLongestGap() {
    const int gap = longest_gap_;
    longest_gap_ = 0;
    return gap;
}

}  // namespace vig
