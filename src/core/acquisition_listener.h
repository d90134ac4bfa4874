// What the acquisition model tells whoever listens to it: the window, the report of a program
// without a window, a test. Every event comes on the tick's thread, after the model's state has
// changed, so a listener reads the rest it needs from the model; none of them may change it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/sizes.h"

namespace vig {

struct DumpSamples;  // link/dump_plot.h

// A reading as the schedule hands it on, once its values are frozen and its saving pass has
// begun. The frozen values themselves stay in the model (CountsP and the rest).
struct Reading {
    int index = 0;
    int seconds = 0;   // the wall-clock second it is named by
    std::string date;  // its stamp as the data files write it ("5 Mar 10", "10:30:00")
    std::string time;
    int first = 1;  // the monitors it covers
    int last = 1;
    std::vector<int> status;  // the frozen status of each, first to last
};

class AcquisitionListener {
  public:
    virtual ~AcquisitionListener() = default;

    // The message on the banner changed (Messages().Shown()).
    virtual void BannerChanged() {}
    // A counts frame gave one tube of a monitor its new counts and position, and the moves and
    // the position they were counted from.
    virtual void TubeDecoded(int /*monitor*/, int /*tube*/, const Array1<int, kBeams>& /*counts*/,
                             int /*position*/, const Array1<int, kBeams>& /*moves*/,
                             int /*move_position*/) {}
    // Dwell and rest went on by the seconds that passed (once a second).
    virtual void DwellCounted() {}
    // The beam levels of one tube and the dump samples of the tube asked for.
    virtual void LevelsDecoded(int /*monitor*/, int /*tube*/,
                               const std::array<int, 17>& /*levels*/) {}
    virtual void DumpDecoded(const DumpSamples& /*samples*/) {}
    // A status item arrived; a cell was reset.
    virtual void StatusItemChanged(int /*monitor*/, int /*row*/, int /*column*/) {}
    virtual void StatusCellReset(int /*monitor*/, int /*row*/, int /*column*/) {}
    // A frame of `monitor` and `tube` (its header's bytes) went into cell (row, column) of the
    // frame log; the stored frame of a cell was asked for.
    virtual void FrameLogged(int /*row*/, int /*column*/, int /*monitor*/, int /*tube*/) {}
    virtual void StoredFrameAsked(int /*row*/, int /*column*/) {}
    // The port search listed the ports anew (PortSearch::Listed), and an entry it gave the log
    // ("Port not found: ...", "Port open: ...", "No port chosen; ...").
    virtual void PortsListedChanged() {}
    virtual void PortNews(const std::string& /*entry*/) {}
    // The countdown to the next reading moved (Countdown(); 0 while a reading is saved).
    virtual void CountdownChanged() {}
    virtual void ReadingTaken(const Reading& /*reading*/) {}
    // An entry went to the fault log, with its stamp ("13 Dec 26 16:36:02 ").
    virtual void FaultLogged(const std::string& /*stamp*/, const std::string& /*entry*/) {}
};

}  // namespace vig
