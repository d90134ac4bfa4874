// libFuzzer target: any content of the settings file, read at start-up. Whatever the file holds,
// the range must come out within the limits the write buffers and status boxes rely on, the
// interval must be one the controls know, and writing the settings back and reading them again
// must give the same settings with nothing to log about the file's lines.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/fake_platform.h"

namespace {

using vig::MainWindow;
using vig::fake::Rig;

constexpr std::array<int, 23> kIntervals = {1,   2,   3,   4,   5,    6,    10,  12,
                                            15,  20,  30,  60,  120,  180,  240, 300,
                                            360, 600, 720, 900, 1200, 1800, 3600};
const std::string kSettings = "/prog/VIGSystem4 Settings.txt";
const std::string kLog = "/prog/VIGSystem4 Log.txt";

void Check(bool ok) {
    if (!ok) std::abort();
}

void CheckLimits(const MainWindow& w) {
    Check(1 <= w.Model().CurrentSettings().MonitorMin &&
          w.Model().CurrentSettings().MonitorMin <= w.Model().CurrentSettings().MonitorMax &&
          w.Model().CurrentSettings().MonitorMax <= 254);
    Check(w.Model().CurrentSettings().MonitorMax - w.Model().CurrentSettings().MonitorMin < 32);
    Check(std::find(kIntervals.begin(), kIntervals.end(), w.Model().CurrentSettings().UpdateInt) !=
          kIntervals.end());
}

std::string Boxes(const MainWindow& w) {
    std::string out;
    for (const bool kind : w.Model().CurrentSettings().OutputKinds) out += kind ? "1" : "0";
    return out;
}

void Defaults(MainWindow& w) {
    w.Model().EditSettings().UpdateInt = 1800;
    w.Model().EditSettings().MonitorMin = 1;
    w.Model().EditSettings().MonitorMax = 1;
    w.Model().EditSettings().CommPort.clear();
    w.Model().EditSettings().OutputKinds = {true, false, false, false, false, false};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One window for the whole run: building it is far slower than reading a file.
    static Rig* rig = new Rig();
    MainWindow& w = *rig->w;
    Defaults(w);
    w.Model().Faults().NewRun();
    rig->files.files.erase(kLog);
    rig->files.files[kSettings] = std::string(reinterpret_cast<const char*>(data), size);

    w.Model().ReadWriteSettingFile(false);
    CheckLimits(w);

    const int update = w.Model().CurrentSettings().UpdateInt,
              min = w.Model().CurrentSettings().MonitorMin,
              max = w.Model().CurrentSettings().MonitorMax;
    const std::string port = w.Model().CurrentSettings().CommPort, boxes = Boxes(w);
    w.Model().ReadWriteSettingFile(true);
    Defaults(w);
    rig->files.files.erase(kLog);
    w.Model().Faults().NewRun();
    w.Model().Messages().Say("");
    w.Model().ReadWriteSettingFile(false);
    CheckLimits(w);
    const std::string log = rig->files.files[kLog];
    Check(log.find("Prefs: line ") == std::string::npos);
    Check(log.find(" more lines not understood") == std::string::npos);
    Check(w.Model().Messages().Next().empty());
    Check(w.Model().CurrentSettings().UpdateInt == update &&
          w.Model().CurrentSettings().MonitorMin == min &&
          w.Model().CurrentSettings().MonitorMax == max);
    Check(w.Model().CurrentSettings().CommPort == port && Boxes(w) == boxes);
    return 0;
}
