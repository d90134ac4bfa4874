// The grid of reading intervals and the reading that falls due on it.
#include "core/reading_schedule.h"

#include <algorithm>
#include <limits>

namespace vig {

int IntervalStart(int seconds, int interval) {
    int q = seconds / interval;
    if (seconds % interval != 0 && seconds < 0) --q;
    return q * interval;
}

void ReadingSchedule::Start() {
    placed_ = false;
    start_ = 0;
    due_ = false;
}

ReadingSchedule::Step ReadingSchedule::AtSecond(int second, int interval, bool stamped) {
    const int n = std::max(interval, 1);
    const int b = IntervalStart(second, n);
    if (!placed_) {
        placed_ = true;
        start_ = b;
        interval_ = n;
    }
    if (n != interval_) {
        start_ = std::max(start_, b);
        interval_ = n;
    }
    Step step;
    if (start_ < b && !stamped) {
        if (!due_) {
            due_ = true;
            due_second_ = second;
            due_start_ = b;
        }
        step.due = true;
    } else if (!due_) {
        step.countdown = n - (second - b);
    }
    return step;
}

void ReadingSchedule::ClockStepped(int second, std::int64_t step, int interval) {
    if (!placed_) return;
    const int n = std::max(interval, 1);
    const int b = IntervalStart(second, n);
    start_ = second == b ? b - n : b;
    interval_ = n;
    // A reading that fell due and waits for the pass under way is stamped with the new clock's
    // name for the second it fell due in, and closes the interval under way on the new grid, so
    // it neither counts as skipping intervals nor holds back the readings after it.
    if (due_) {
        const std::int64_t due = static_cast<std::int64_t>(due_second_) + step;
        constexpr std::int64_t kLimit = std::numeric_limits<int>::max() - 2 * 86400;
        due_second_ = static_cast<int>(std::clamp(due, -kLimit, kLimit));
        due_start_ = IntervalStart(due_second_, n);
        start_ = due_start_ - n;
    }
}

void ReadingSchedule::DueNow(int second, int interval) {
    if (due_) return;
    due_ = true;
    due_second_ = second;
    due_start_ = IntervalStart(second, std::max(interval, 1));
}

ReadingSchedule::Taken ReadingSchedule::Take(int interval) {
    const int n = std::max(interval, 1);
    Taken t;
    t.second = due_second_;
    t.start = due_start_;
    t.skipped = static_cast<long long>(start_) + n < t.start;
    due_ = false;
    start_ = t.start;
    return t;
}

bool ReadingSchedule::FallsDue(int second, int interval, int since) const {
    return placed_ && since < IntervalStart(second, std::max(interval, 1));
}

}  // namespace vig
