/*
 * Joins a simulated unit to the program's serial port and runs the main window on top of it. Tick
 * moves simulated time and fires the window's timer; opening, closing, reading or writing the port
 * then goes through Sync, which brings the unit up to that time before acting. Output nobody can
 * receive is reported to the unit's ledger as unread, and the ledger is settled as bytes are
 * taken, so its records don't pile up.
 */
#include "support/sim_serial.h"

#include <fstream>
#include <iterator>

namespace vig::simtest {

namespace {
constexpr const char* kPortName = "SLAB_USBtoUART";
}

SimSerial::SimSerial(sim::Unit& unit, std::function<std::int64_t()> now_us)
    : unit_(unit), now_us_(std::move(now_us)) {}

void SimSerial::Sync() {
    // A zero or negative difference leaves the unit alone, so several calls within one tick
    // advance it once.
    const std::int64_t delta = now_us_() - unit_.NowMicros();
    if (delta > 0) unit_.Advance(delta);
    // Bytes that reach a closed port, or a port whose plug is out, are lost.
    if (!open || !unit_.PlugIn()) {
        // The taken count before and after TakeOutput brackets the discarded bytes, which is the
        // range the ledger gets as lost.
        const std::uint64_t from = unit_.OutputTaken();
        unit_.TakeOutput();
        unit_.ledger().Lost(from, unit_.OutputTaken(), sim::Loss::kUnread);
        Settled();
    }
}

// The unit's ledger holds every frame until told that the reader has it, and every record
// until taken: over a simulated week that is gigabytes. Here the frames are settled as the
// program reads them and the records dropped (the ledger's totals stay).
void SimSerial::Settled() {
    unit_.ledger().Read(unit_.OutputTaken());
    unit_.ledger().TakeNewRecords();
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
    // Sync has already drained a port that was closed; this drop matters when Open is called on
    // one already open.
    const std::uint64_t from = unit_.OutputTaken();
    unit_.TakeOutput();  // nothing from before the open
    unit_.ledger().Lost(from, unit_.OutputTaken(), sim::Loss::kUnread);
    Settled();
    return true;
}

void SimSerial::Close() {
    // Runs while the port still counts as open, so pending output stays in the unit until the next
    // Sync discards it.
    Sync();
    open = false;
    ++closes;
}

void SimSerial::Write(const std::string& bytes) {
    Sync();
    if (wire != nullptr) *wire += bytes;
    if (!open || !unit_.PlugIn()) return;
    ++writes;
    unit_.Receive(bytes);
}

std::string SimSerial::ReadAll() {
    Sync();
    if (!open) return {};
    std::string out = unit_.TakeOutput();
    bytes_read += out.size();
    Settled();
    return out;
}

SimRig::SimRig(sim::Options options, platform::Files* real_files)
    : unit(std::move(options)), serial(unit, [this] { return ms * 1000; }), disk(real_files) {
    clock.seconds = fake::At(2010, 3, 5, 7, 4, 9);
    w = MakeMainWindow(platform());
}

void SimRig::Open(int monitor_min, int monitor_max, int update_interval, const std::string& port) {
    const std::string settings =
        "VIGSystem4 Settings File\r\nUpdate Interval: " + std::to_string(update_interval) +
        "\r\nMonitor Min: " + std::to_string(monitor_min) +
        "\r\nMonitor Max: " + std::to_string(monitor_max) + "\r\nComm Port: " + port +
        "\r\nOutput File Checkboxes: " + output_boxes + "\r\nEnd of File\r\n";
    if (auto path = Files().Resolve("VIGSystem4 Settings.txt")) {
        if (auto stream = Files().Create(*path)) {
            stream->Write(settings);
            stream->Close();
        }
    }
    w->Event_Open();
    // Values the window did not take from the file are set directly.
    if (w->Model().CurrentSettings().MonitorMin != monitor_min ||
        w->Model().CurrentSettings().MonitorMax != monitor_max ||
        w->Model().CurrentSettings().CommPort != port ||
        w->Model().CurrentSettings().UpdateInt != update_interval) {
        w->Model().EditSettings().MonitorMin = monitor_min;
        w->Model().EditSettings().MonitorMax = monitor_max;
        w->Model().ShowMonitor(monitor_min);
        w->Model().EditSettings().CommPort = port;
        w->Model().EditSettings().UpdateInt = update_interval;
        w->ShowStatusBoxes();
    }
}

std::string SimRig::FileText(const std::string& relative) {
    if (disk == nullptr) return files.at(relative);
    const auto path = disk->Resolve(relative);
    if (!path) return {};
    std::ifstream in(*path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void SimRig::Tick() {
    // Time moves before the timer action, so port calls in this cycle see it: the first tick gives
    // the unit 40 * 1000 = 40000 microseconds.
    ms += 40;
    ++tick_count;
    clock.Advance(40);
    w->MainTimer_Action();
}

}  // namespace vig::simtest
