// A platform for tests: controls that only record their properties, a serial port fed by the test,
// a clock the test sets, and files in memory that can be made to fail at any step.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "display/main_window.h"
#include "platform/platform.h"

namespace vig::fake {

using platform::Align;
using platform::Colour;

struct Geometry {
    int left = 0, top = 0, width = 0, height = 0;
    bool visible = true;
};

class FakeLabel : public platform::Label {
  public:
    FakeLabel(std::string name, const platform::LabelLayout& props);
    FakeLabel(const FakeLabel& tmpl, std::string name);
    std::string name;
    Geometry g;
    std::string text;
    Colour colour = platform::kBlack;
    Align align = Align::Left;
    bool bold = false, underline = false, regular_font = false, wrap = false;
    int text_writes = 0;     // how often the text was set, to show that unchanged texts are skipped
    int visible_writes = 0;  // how often the visibility was set
    platform::MouseDownHandler down;
    platform::MouseUpHandler up;

    int Left() const override { return g.left; }
    int Top() const override { return g.top; }
    int Width() const override { return g.width; }
    int Height() const override { return g.height; }
    void SetLeft(int v) override { g.left = v; }
    void SetTop(int v) override { g.top = v; }
    void SetSize(int w, int h) override { g.width = w, g.height = h; }
    bool Visible() const override { return g.visible; }
    void SetVisible(bool v) override { g.visible = v, ++visible_writes; }
    const std::string& Text() const override { return text; }
    void SetText(const std::string& t) override { text = t, ++text_writes; }
    Colour TextColour() const override { return colour; }
    void SetTextColour(Colour c) override { colour = c; }
    Align Alignment() const override { return align; }
    void SetAlignment(Align a) override { align = a; }
    bool Bold() const override { return bold; }
    void SetBold(bool b) override { bold = b; }
    bool Underline() const override { return underline; }
    void SetUnderline(bool u) override { underline = u; }
    void OnMouseDown(platform::MouseDownHandler h) override { down = std::move(h); }
    void OnMouseUp(platform::MouseUpHandler h) override { up = std::move(h); }
    // A click as the toolkit delivers it: mouse-up only after a true mouse-down.
    bool Press(int x, int y);
    void Release(int x, int y);
};

class FakeLine : public platform::Line {
  public:
    FakeLine(std::string name, const platform::LineLayout& props);
    std::string name;
    int x1, y1, x2, y2;
    Colour colour;
    bool visible;
    int Left() const override { return std::min(x1, x2); }
    int Top() const override { return std::min(y1, y2); }
    int Width() const override { return std::abs(x2 - x1) + 1; }
    int Height() const override { return std::abs(y2 - y1) + 1; }
    void SetLeft(int) override {}
    void SetTop(int) override {}
    void SetSize(int, int) override {}
    bool Visible() const override { return visible; }
    void SetVisible(bool v) override { visible = v; }
    void SetEnds(int a, int b, int c, int d) override { x1 = a, y1 = b, x2 = c, y2 = d; }
    Colour LineColour() const override { return colour; }
    void SetLineColour(Colour c) override { colour = c; }
};

class FakeRoundRect : public platform::RoundRect {
  public:
    FakeRoundRect(std::string name, const platform::RoundRectLayout& props);
    FakeRoundRect(const FakeRoundRect& tmpl, std::string name);
    std::string name;
    Geometry g;
    Colour fill, border;
    int fill_writes = 0;
    platform::MouseDownHandler down;
    int Left() const override { return g.left; }
    int Top() const override { return g.top; }
    int Width() const override { return g.width; }
    int Height() const override { return g.height; }
    void SetLeft(int v) override { g.left = v; }
    void SetTop(int v) override { g.top = v; }
    void SetSize(int w, int h) override { g.width = w, g.height = h; }
    bool Visible() const override { return g.visible; }
    void SetVisible(bool v) override { g.visible = v; }
    Colour Fill() const override { return fill; }
    void SetFill(Colour c) override { fill = c, ++fill_writes; }
    Colour Border() const override { return border; }
    void SetBorder(Colour c) override { border = c; }
    void OnMouseDown(platform::MouseDownHandler h) override { down = std::move(h); }
    bool Press(int x, int y) { return down ? down(x, y) : false; }
};

struct DrawnLine {
    Colour colour;
    int x1, y1, x2, y2;
    bool operator==(const DrawnLine&) const = default;
};

class FakeCanvas : public platform::Canvas {
  public:
    FakeCanvas(std::string name, const platform::CanvasLayout& props);
    std::string name;
    Geometry g;
    Colour pen = platform::kBlack;
    std::vector<DrawnLine> lines;
    int clears = 0;
    int Left() const override { return g.left; }
    int Top() const override { return g.top; }
    int Width() const override { return g.width; }
    int Height() const override { return g.height; }
    void SetLeft(int v) override { g.left = v; }
    void SetTop(int v) override { g.top = v; }
    void SetSize(int w, int h) override { g.width = w, g.height = h; }
    bool Visible() const override { return g.visible; }
    void SetVisible(bool v) override { g.visible = v; }
    void ClearRect(int, int, int, int) override { ++clears; }
    void SetPenColour(Colour c) override { pen = c; }
    void DrawLine(int a, int b, int c, int d) override { lines.push_back({pen, a, b, c, d}); }
};

class FakeWindow : public platform::Window {
  public:
    std::string title = "VIGSystem4";
    int top = 40, left = 20, width = 890, height = 535;
    bool shift = false;
    int quit_requests = 0;
    std::string Title() const override { return title; }
    int Top() const override { return top; }
    int Left() const override { return left; }
    int Width() const override { return width; }
    int Height() const override { return height; }
    void SetSize(int w, int h) override { width = w, height = h; }
    void RequestQuit() override { ++quit_requests; }
    bool ShiftDown() const override { return shift; }
};

class FakeControls : public platform::Controls {
  public:
    FakeWindow window;
    std::vector<std::unique_ptr<platform::Control>> all;
    std::map<std::string, platform::Control*> by_name;

    platform::Window& MainWindowFrame() override { return window; }
    platform::Label* MakeLabel(const std::string& name, const platform::LabelLayout& s) override;
    platform::Line* MakeLine(const std::string& name, const platform::LineLayout& s) override;
    platform::RoundRect* MakeRoundRect(const std::string& name,
                                       const platform::RoundRectLayout& s) override;
    platform::Canvas* MakeCanvas(const std::string& name, const platform::CanvasLayout& s) override;
    platform::Label* CloneLabel(const platform::Label& tmpl) override;
    platform::RoundRect* CloneRoundRect(const platform::RoundRect& tmpl) override;

    FakeLabel& label(const std::string& name);
    FakeRoundRect& rect(const std::string& name);
    FakeLine& line(const std::string& name);
    FakeCanvas& canvas(const std::string& name);
};

// A serial port whose incoming bytes the test supplies and whose outgoing bytes it reads.
class FakeSerial : public platform::Serial {
  public:
    std::vector<std::string> ports;    // names of the system's ports, as the list gives them
    std::vector<std::string> devices;  // PortDevice(i) where given, else the port's name
    // Ports (by index) behind which a unit answers: every request written to one while it is
    // open is answered by a frame of the unit itself at the next read.
    std::set<int> answering;
    std::vector<int> sent_to;  // the chosen port of every Write, beside `sent`
    int answer_sequence = 0;
    std::set<std::string> unopenable;
    std::set<int> busy;           // ports (by index) that will not open
    int shrink_after_count = -1;  // >= 0: PortName(i) fails for i >= this (the list shrank)
    std::set<int> name_fails;     // PortName(i) raises an error other than the index error
    int chosen = -1;
    bool open = false;
    std::optional<platform::LineSettings> line;  // as last set
    std::string incoming;                        // handed out by the next ReadAll
    std::vector<std::string> sent;               // every Write
    long bytes_left_to_send = 0;
    int opens = 0, closes = 0;
    // The far end went away: `incoming` is what arrived before; writes go nowhere, and the
    // close throws away whatever was not read.
    bool failed = false;

    int PortCount() override { return static_cast<int>(ports.size()); }
    std::string PortName(int index) override;
    std::string PortDevice(int index) override;
    void ChoosePort(int index) override;
    void SetLine(const platform::LineSettings& settings) override { line = settings; }
    bool Open() override;
    void Close() override {
        if (failed) incoming.clear();
        open = false, failed = false, ++closes;
    }
    void Write(const std::string& bytes) override;
    std::string ReadAll() override {
        std::string out;
        out.swap(incoming);
        return out;
    }
    long BytesLeftToSend() override { return bytes_left_to_send; }
    bool Failed() override { return open && failed; }
    // Where the port's own failures go, as the program set it.
    std::function<void(const std::string&)> reporter;
    void SetReporter(std::function<void(const std::string&)> r) override {
        reporter = std::move(r);
    }
    // The far end of the open port goes away, and the port reports it as a real one does.
    void FailWith(const std::string& error) {
        failed = true;
        if (reporter) reporter("Serial port error: " + error + " on " + ports.at(chosen));
    }
};

// Files in memory under the program folder "/prog". Each operation can be made to fail.
class FakeFiles : public platform::Files {
  public:
    std::string program_folder = "/prog";
    std::map<std::string, std::string> files;  // path -> content
    std::set<std::string> folders{"/prog"};
    // Failure switches.
    bool resolve_fails = false;        // Resolve gives no reference
    bool create_folder_fails = false;  // CreateFolder reports failure
    std::set<std::string> no_stream;   // opening these paths gives no stream
    int no_stream_error = 0;           // ... and OpenError says this (0: no reason known)
    std::set<std::string> throw_on_open;
    std::set<std::string> write_error;  // writes set an error code; nothing is written
    std::set<std::string> throw_on_write;
    std::map<std::string, std::size_t> partial_write;  // write only this many bytes, then error
    // A disk that reserves room before writing, with this much left: a write that does not fit
    // writes nothing and fails as a full disk does.
    std::map<std::string, std::size_t> room;
    std::set<std::string> close_error;  // Close reports an error and what it wrote is not kept
    // ... unless this many bytes of what the stream wrote are kept all the same (a network file
    // system that took some of the data before it failed).
    std::map<std::string, std::size_t> close_error_keeps;
    std::set<std::string> sync_error;  // Sync reports an error
    std::set<std::string> tail_fails;  // ReadTail gives nothing
    std::set<std::string> truncate_fails;
    bool rename_fails = false;
    bool sync_folder_fails = false;
    bool exists_raises = false;  // Exists and IsFolder raise FileError
    int open_error = 0;          // why the last open gave no stream
    // What reached the disk, in order: "sync <path>", "rename <from> <to>", "sync folder <path>",
    // "truncate <path> <size>".
    std::vector<std::string> journal;

    std::optional<std::string> Resolve(const std::string& relative_name) override;
    bool Exists(const std::string& path) override {
        if (exists_raises) throw platform::FileError("exists raised");
        return files.count(path) > 0 || folders.count(path) > 0;
    }
    bool IsFolder(const std::string& path) override {
        if (exists_raises) throw platform::FileError("exists raised");
        return folders.count(path) > 0;
    }
    bool CreateFolder(const std::string& path) override;
    std::unique_ptr<platform::TextStream> Create(const std::string& path) override;
    std::unique_ptr<platform::TextStream> Append(const std::string& path) override;
    std::unique_ptr<platform::TextStream> Read(const std::string& path) override;
    int OpenError() const override { return open_error; }
    bool Rename(const std::string& from, const std::string& to) override;
    bool Remove(const std::string& path) override { return files.erase(path) > 0; }
    std::optional<Tail> ReadTail(const std::string& path, std::size_t max_bytes) override;
    bool Truncate(const std::string& path, std::uint64_t size) override;
    bool SyncFolder(const std::string& path) override;

    // Content of a file beside the program, "" when absent.
    std::string at(const std::string& relative) const;
    std::vector<std::string> lines(const std::string& relative) const;  // split at CR LF

  private:
    std::unique_ptr<platform::TextStream> Open(const std::string& path, bool truncate,
                                               bool reading);
};

// Clocks the test moves. Advance() moves them together as real time does; a test steps the wall
// clock alone (`seconds`) to play a clock change, or both clocks to play a suspend.
class FakeClock : public platform::Clock {
  public:
    std::int32_t ticks = 1000;
    std::int64_t elapsed_ms = 0;
    std::int64_t seconds = 0;  // local wall-clock time
    int dst = 0;               // daylight saving within `seconds` (3600 in summer, 0 in winter)
    std::int32_t Ticks() override { return ticks; }
    std::int64_t ElapsedMilliseconds() override { return elapsed_ms; }
    std::int64_t LocalSecondsSince2000() override { return seconds; }
    std::int64_t StandardSecondsSince2000() override { return seconds - dst; }
    std::string zone = "Europe/London";
    std::int64_t standard_offset = 0;  // seconds east of UTC
    std::string ZoneName() override { return zone; }
    std::int64_t StandardOffsetSeconds() override { return standard_offset; }
    // Real time passing: the wall clock turns a second each time 1000 ms have gathered.
    void Advance(std::int64_t ms) {
        elapsed_ms += ms;
        ticks = 1000 + static_cast<std::int32_t>(elapsed_ms * 60 / 1000);
        wall_ms_ += ms;
        seconds += wall_ms_ / 1000;
        wall_ms_ %= 1000;
    }

    // Milliseconds into the current wall-clock second.
    std::int64_t WallMs() const { return wall_ms_; }

  private:
    std::int64_t wall_ms_ = 0;
};

// Seconds since 2000 for a local date and time, for tests.
std::int64_t At(int year, int month, int day, int hour, int minute, int second);

// The fake serial port, files and clocks, and the tick's clock as the real timer moves it.
struct FakeMachine {
    FakeSerial serial;
    FakeFiles files;
    FakeClock clock;

    platform::Machine machine() { return {serial, files, clock}; }
    // Real time passes with no tick (the program held up, or the machine asleep) until the wall
    // clock reads `wall_seconds`.
    void PassTo(std::int64_t wall_seconds) { clock.Advance((wall_seconds - clock.seconds) * 1000); }
    std::int64_t tick_count = 0;
    std::int64_t ms = 0;  // simulated milliseconds since the rig started

  protected:
    FakeMachine();
    // 40 ms of the clocks before a tick: 2.4 clock ticks, so ticks advance by 2 or 3 in turn like
    // the real clock.
    void AdvanceTick();
};

// The model alone on the fake machine, without a window: what the model does, as a program
// without a window runs it. Opened unless told not to.
struct ModelRig : FakeMachine {
    std::unique_ptr<Acquisition> model;

    ModelRig();
    explicit ModelRig(bool open);
    Acquisition& Model() { return *model; }
    void Open() { model->Open(); }
    void Tick();
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) Tick();
    }
};

// A complete fake platform and a window built on it, opened (Event_Open has run).
struct Rig : FakeMachine {
    FakeControls controls;
    std::unique_ptr<MainWindow> w;

    Rig();
    explicit Rig(bool open);
    platform::Platform platform() { return {controls, serial, files, clock}; }
    Acquisition& Model() { return w->Model(); }
    void Open();
    // One tick of the cycle, the window's steps with it.
    void Tick();
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) Tick();
    }
};

// A listener made of functions, for a test that hears one or two of the model's events; it
// listens while it lives.
struct Listen : AcquisitionListener {
    explicit Listen(Acquisition& model) : model_(model) { model_.AddListener(*this); }
    Listen(const Listen&) = delete;
    Listen& operator=(const Listen&) = delete;
    ~Listen() override { model_.RemoveListener(*this); }
    std::function<void(const Reading&)> reading;
    std::function<void(const std::string&)> port_news;
    void ReadingTaken(const Reading& r) override {
        if (reading) reading(r);
    }
    void PortNews(const std::string& entry) override {
        if (port_news) port_news(entry);
    }

  private:
    Acquisition& model_;
};

// What the link step does with the port: read what it received, then scan it.
inline bool ScanPort(Acquisition& w) {
    const std::string received = w.Machine().serial.ReadAll();
    return w.ScanInput(received, w.Machine().serial.Failed());
}

// A valid 64-byte answer frame with the given header bytes and checksum.
std::string MakeFrame(int monitor, int tube, int kind, int sequence = 0,
                      const std::vector<int>& payload = {});

}  // namespace vig::fake
