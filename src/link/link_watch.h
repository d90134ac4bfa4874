// What the link's silences ask for: a port search when no valid frame has come for 10 s (the
// port is likely not the unit's any more, or the plug came out), and the unit taken as silent
// when no polling pass has ended for more than 62 ticks. The model tells it each tick what came;
// it answers what follows.
#pragma once

namespace vig {

class LinkWatch {
  public:
    // A new run: the silences count from now (a search is asked for already).
    void Start() {
        ticks_without_frame_ = 0;
        ticks_without_pass_ = 0;
    }
    // A port search is asked for (at the start, by the operator, by a new port chosen, by 10 s
    // without a frame) until it has run.
    void AskSearch() { search_asked_ = true; }
    void SearchRan() { search_asked_ = false; }
    bool SearchAsked() const { return search_asked_; }
    // A newly searched port: its silence counts from now.
    void NewPort() { ticks_without_frame_ = 0; }
    // A tick of the link served: a valid frame came or not. More than 250 ticks without one ask
    // for a search.
    void Served(bool frame_received) {
        if (frame_received) {
            ticks_without_frame_ = 0;
        } else if (++ticks_without_frame_ > 250) {
            search_asked_ = true;
        }
    }
    // The unit's frame ended a polling pass.
    void PassEnded() { ticks_without_pass_ = 0; }
    // A tick judged for the unit's silence: true when no pass has ended for more than 62 ticks,
    // and the count starts again.
    bool UnitSilent() {
        if (++ticks_without_pass_ <= 62) return false;
        ticks_without_pass_ = 0;
        return true;
    }

    int TicksWithoutFrame() const { return ticks_without_frame_; }
    int TicksWithoutPass() const { return ticks_without_pass_; }
    // A test sets the silences it starts from.
    void SetTicksWithoutFrame(int ticks) { ticks_without_frame_ = ticks; }
    void SetTicksWithoutPass(int ticks) { ticks_without_pass_ = ticks; }

  private:
    bool search_asked_ = true;
    int ticks_without_frame_ = 0;
    int ticks_without_pass_ = 0;
};

}  // namespace vig
