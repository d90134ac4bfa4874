// The fixed points of the model's tick where whoever drives it runs steps of its own: the window
// paints the Dump screen after the link, acts on the operator's view after the readings, a key
// after the saving step, and so on. A program without a window leaves them empty. Each runs on
// the tick's thread, between two of the model's steps.
#pragma once

namespace vig {

class TickHooks {
  public:
    virtual ~TickHooks() = default;

    // The link was served; port_served: a port was open and no search was asked for before it.
    virtual void AfterLink(bool /*port_served*/) {}
    virtual void AfterReadings() {}     // the silence limits judged, a waiting reading taken
    virtual void AfterSaving() {}       // the saving pass's monitors of this tick written
    virtual void AfterBanner() {}       // the banner's next message shown
    virtual void AfterStatusReset() {}  // the end of the tick
};

}  // namespace vig
