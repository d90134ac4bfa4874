// The simulated unit behind the program's serial port, in-process and on simulated time: a
// platform::Serial that follows the test's clock and a rig that runs the window on it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hbox_sim.h"
#include "support/fake_platform.h"

namespace vig::simtest {

// One port, "SLAB_USBtoUART" (the name the converter's driver gives its first port, which the
// program shows as "OrbelanHBOX"). Every call first brings the unit up to the test's clock, so
// the bytes read are those the line has carried by then, paced as the line paces them.
class SimSerial : public platform::Serial {
  public:
    SimSerial(sim::Unit& unit, std::function<std::int64_t()> now_us);

    int PortCount() override { return 1; }
    std::string PortName(int index) override;
    void ChoosePort(int index) override;
    void SetLine(const platform::LineSettings& settings) override { line = settings; }
    // Fails while the unit's plug is pulled, like a converter that is not there.
    bool Open() override;
    void Close() override;
    // Delivered to the unit at once: 12 bytes take half a millisecond on the line.
    void Write(const std::string& bytes) override;
    std::string ReadAll() override;
    long BytesLeftToSend() override { return 0; }

    bool open = false;
    int chosen = -1;
    int opens = 0, failed_opens = 0, closes = 0;
    std::optional<platform::LineSettings> line;
    std::uint64_t bytes_read = 0, writes = 0;
    // Given, every byte the program writes is appended here, delivered or not.
    std::string* wire = nullptr;

  private:
    void Sync();
    void Settled();
    sim::Unit& unit_;
    std::function<std::int64_t()> now_us_;
};

// The window on fake controls, files and clock, with the simulated unit on its port. Tick()
// advances the clocks by 40 ms and runs one cycle, as Rig does. Given `disk`, the program's
// files are real ones on that file layer instead of the fake files.
struct SimRig {
    sim::Unit unit;
    fake::FakeControls controls;
    SimSerial serial;
    fake::FakeFiles files;
    platform::Files* disk = nullptr;
    fake::FakeClock clock;
    std::unique_ptr<MainWindow> w;
    std::int64_t tick_count = 0;
    std::int64_t ms = 0;
    // The six output-file boxes as the settings file stores them ("1" ticked), written by Open.
    std::string output_boxes = "100000";

    explicit SimRig(sim::Options options, platform::Files* disk = nullptr);
    platform::Files& Files() { return disk != nullptr ? *disk : files; }
    platform::Platform platform() { return {controls, serial, Files(), clock}; }
    // The whole text of a file beside the program, "" when absent.
    std::string FileText(const std::string& relative);
    // Writes the settings file, opens the window and makes sure the range and the port hold
    // (whether or not the settings file was read), with the status boxes of the range shown.
    void Open(int monitor_min, int monitor_max, int update_interval = 1800,
              const std::string& port = "OrbelanHBOX");
    void Tick();
    void Ticks(std::int64_t n) {
        for (std::int64_t i = 0; i < n; ++i) Tick();
    }
};

}  // namespace vig::simtest
