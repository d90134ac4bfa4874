// The banner's message: what the program has to say waits until the message shown has stood long
// enough to be read (75 ticks of the tick clock, a little over a second), unless the banner is
// empty; the last thing said wins.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

namespace vig {

class Banner {
  public:
    // A new run: nothing shown, nothing waiting.
    void Start() {
        next_.clear();
        shown_.clear();
    }
    void Say(std::string text) { next_ = std::move(text); }
    // At the tick (`ticks` of the tick clock): true when what is shown changed.
    bool Step(std::int32_t ticks);
    // Shows `text` at once, as if it had waited its turn (a test sets the scene with it).
    void ShowNow(const std::string& text, std::int32_t ticks) {
        next_ = shown_ = text;
        shown_at_ = ticks;
    }

    const std::string& Next() const { return next_; }
    const std::string& Shown() const { return shown_; }
    std::int32_t ShownAt() const { return shown_at_; }

  private:
    std::string next_;
    std::string shown_;
    std::int32_t shown_at_ = 0;
};

inline bool Banner::Step(std::int32_t ticks) {
    if (shown_ == next_) return false;
    if (std::abs(static_cast<std::int64_t>(ticks) - shown_at_) <= 75 && !shown_.empty()) {
        return false;
    }
    shown_at_ = ticks;
    shown_ = next_;
    return true;
}

}  // namespace vig
