// The line of 32 busy monitors (the 230400-baud line full), for benchmarks of the link.
#pragma once

#include <cstdint>
#include <string>

#include "display/main_window.h"
#include "support/fake_platform.h"
#include "support/sim_serial.h"

namespace vig::bench {

constexpr std::size_t kFrameBytes = 64;

inline const std::string kSettings32 =
    "VIGSystem4 Settings File\r\nUpdate Interval: 3600\r\nMonitor Min: 1\r\n"
    "Monitor Max: 32\r\nComm Port: OrbelanHBOX\r\nOutput File Checkboxes: 100000\r\n"
    "End of File\r\n";

// The port of the simulated unit that keeps a copy of every byte the program read.
class RecordingSerial : public vig::simtest::SimSerial {
  public:
    using SimSerial::SimSerial;
    std::string ReadAll() override {
        std::string bytes = SimSerial::ReadAll();
        recorded += bytes;
        return bytes;
    }
    std::string recorded;
};

// A minute of the line of 32 busy monitors, as the program received it, recorded once with the
// core on fake controls and the simulated unit answering its requests.
inline const std::string& FullLineStream() {
    static const std::string stream = [] {
        vig::sim::Options options;
        options.SetAnswering(1, 32);
        options.start_time_of_day = 10 * 3600;
        vig::sim::Unit unit(options);
        std::int64_t ms = 0;
        RecordingSerial serial(unit, [&ms] { return ms * 1000; });
        vig::fake::FakeControls controls;
        vig::fake::FakeFiles files;
        vig::fake::FakeClock clock;
        clock.seconds = vig::fake::At(2010, 3, 5, 10, 0, 5);
        files.files[files.program_folder + "/VIGSystem4 Settings.txt"] = kSettings32;
        auto w = vig::MakeMainWindow({controls, serial, files, clock});
        w->Event_Open();
        for (int i = 0; i < 60 * 25; ++i) {
            ms += 40;
            clock.Advance(40);
            w->MainTimer_Action();
        }
        // Whole frames only, so every chunk of 14 starts on a frame.
        return serial.recorded.substr(0, serial.recorded.size() / kFrameBytes * kFrameBytes);
    }();
    return stream;
}

}  // namespace vig::bench
