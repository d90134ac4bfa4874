#include "support/sim_serial.h"

namespace vig::simtest {

namespace {
constexpr const char* kPortName = "SLAB_USBtoUART";
}

SimSerial::SimSerial(sim::Unit& unit, std::function<std::int64_t()> now_us)
    : unit_(unit), now_us_(std::move(now_us)) {}

void SimSerial::Sync() {
    const std::int64_t delta = now_us_() - unit_.NowMicros();
    if (delta > 0) unit_.Advance(delta);
    // Bytes that reach a closed port, or a port whose plug is out, are lost.
    if (!open || !unit_.PlugIn()) unit_.TakeOutput();
}

std::string SimSerial::PortName(int index) {
    if (index != 0) throw platform::PortIndexError("port index out of range");
    return kPortName;
}

void SimSerial::ChoosePort(int index) {
    if (index != 0) throw platform::PortIndexError("port index out of range");
    chosen = index;
}

bool SimSerial::Open() {
    Sync();
    if (chosen != 0 || !unit_.PlugIn()) {
        ++failed_opens;
        return false;
    }
    ++opens;
    open = true;
    unit_.TakeOutput();  // nothing from before the open
    return true;
}

void SimSerial::Close() {
    Sync();
    open = false;
    ++closes;
}

void SimSerial::Write(const std::string& bytes) {
    Sync();
    if (!open || !unit_.PlugIn()) return;
    ++writes;
    unit_.Receive(bytes);
}

std::string SimSerial::ReadAll() {
    Sync();
    if (!open) return {};
    std::string out = unit_.TakeOutput();
    bytes_read += out.size();
    return out;
}

SimRig::SimRig(sim::Options options)
    : unit(std::move(options)), serial(unit, [this] { return ms * 1000; }) {
    clock.seconds = fake::At(2010, 3, 5, 7, 4, 9);
    w = MakeMainWindow(platform());
}

void SimRig::Open(int monitor_min, int monitor_max, int update_interval, const std::string& port) {
    files.files[files.program_folder + "/VIGSystem4 Settings.txt"] =
        "VIGSystem4 Settings File\r\nUpdate Interval: " + std::to_string(update_interval) +
        "\r\nMonitor Min: " + std::to_string(monitor_min) +
        "\r\nMonitor Max: " + std::to_string(monitor_max) + "\r\nComm Port: " + port +
        "\r\nOutput File Checkboxes: " + output_boxes + "\r\nEnd of File\r\n";
    w->Event_Open();
    if (w->MonitorMin != monitor_min || w->MonitorMax != monitor_max || w->CommPort != port ||
        w->UpdateInt != update_interval) {
        w->MonitorMin = monitor_min;
        w->MonitorMax = monitor_max;
        w->MonitorShow = monitor_min;
        w->CommPort = port;
        w->UpdateInt = update_interval;
        w->ShowStatusBoxes();
    }
}

void SimRig::Tick() {
    ms += 40;
    ++tick_count;
    clock.Advance(40);
    w->MainTimer_Action();
}

}  // namespace vig::simtest
