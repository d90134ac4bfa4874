/*
 * Stands in for the screen controls, serial port, files and clocks of a real platform, so that
 * tests can run the model or the whole window in memory. Controls are owned by one list and found
 * again by name; the serial port hands over bytes queued by the test or by Write; file streams
 * work on strings in a map keyed by path. Tests plan failures by filling public sets and flags,
 * which the operations consult when called. The rigs join these parts: a tick first moves the
 * clocks, then runs the model or the window's timer step.
 */
#include "support/fake_platform.h"

#include <cerrno>
#include <stdexcept>

#include "recording/civil_date.h"

namespace vig::fake {

FakeLabel::FakeLabel(std::string n, const platform::LabelLayout& s)
    : name(std::move(n)),
      g{s.left, s.top, s.width, s.height, s.visible},
      text(s.text),
      colour(s.colour),
      align(s.align),
      underline(s.underline),
      regular_font(s.regular_font),
      wrap(s.wrap) {}

// The copy takes looks and geometry but not the mouse handlers, so a clone answers no clicks until
// it is given its own. Its write counters start at zero whatever the template's were.
FakeLabel::FakeLabel(const FakeLabel& t, std::string n)
    : name(std::move(n)),
      g(t.g),
      text(t.text),
      colour(t.colour),
      align(t.align),
      bold(t.bold),
      underline(t.underline),
      regular_font(t.regular_font),
      wrap(t.wrap) {}

bool FakeLabel::Press(int x, int y) {
    const bool wants_up = down ? down(x, y) : false;
    return wants_up;
}

// Nothing here checks that Press returned true; the test must keep to that order itself.
void FakeLabel::Release(int x, int y) {
    if (up) up(x, y);
}

FakeLine::FakeLine(std::string n, const platform::LineLayout& s)
    : name(std::move(n)),
      x1(s.x1),
      y1(s.y1),
      x2(s.x2),
      y2(s.y2),
      colour(s.colour),
      visible(s.visible) {}

FakeRoundRect::FakeRoundRect(std::string n, const platform::RoundRectLayout& s)
    : name(std::move(n)),
      g{s.left, s.top, s.width, s.height, s.visible},
      fill(s.fill),
      border(s.border) {}

// As with labels, the mouse handler and the write count stay behind with the template.
FakeRoundRect::FakeRoundRect(const FakeRoundRect& t, std::string n)
    : name(std::move(n)), g(t.g), fill(t.fill), border(t.border) {}

FakeCanvas::FakeCanvas(std::string n, const platform::CanvasLayout& s)
    : name(std::move(n)), g{s.left, s.top, s.width, s.height, s.visible} {}

platform::Label* FakeControls::MakeLabel(const std::string& name, const platform::LabelLayout& s) {
    auto* p = new FakeLabel(name, s);
    // The list takes ownership here; by_name and the caller hold plain pointers that last as long
    // as the list's entry. Making a second control under the same name redirects the lookup to the
    // newer one, while the older stays alive.
    all.emplace_back(p);
    by_name[name] = p;
    return p;
}

platform::Line* FakeControls::MakeLine(const std::string& name, const platform::LineLayout& s) {
    auto* p = new FakeLine(name, s);
    all.emplace_back(p);
    by_name[name] = p;
    return p;
}

platform::RoundRect* FakeControls::MakeRoundRect(const std::string& name,
                                                 const platform::RoundRectLayout& s) {
    auto* p = new FakeRoundRect(name, s);
    all.emplace_back(p);
    by_name[name] = p;
    return p;
}

platform::Canvas* FakeControls::MakeCanvas(const std::string& name,
                                           const platform::CanvasLayout& s) {
    auto* p = new FakeCanvas(name, s);
    all.emplace_back(p);
    by_name[name] = p;
    return p;
}

platform::Label* FakeControls::CloneLabel(const platform::Label& tmpl) {
    // A reference cast, so a template that is not a FakeLabel raises std::bad_cast instead of
    // giving null.
    const auto& t = dynamic_cast<const FakeLabel&>(tmpl);
    // The suffix is the number of controls held before this one is added: cloning "x" when 12
    // exist gives "x#12". Clones are not entered in by_name, so a test reaches them through the
    // list or the returned pointer.
    auto* p = new FakeLabel(t, t.name + "#" + std::to_string(all.size()));
    all.emplace_back(p);
    return p;
}

platform::RoundRect* FakeControls::CloneRoundRect(const platform::RoundRect& tmpl) {
    const auto& t = dynamic_cast<const FakeRoundRect&>(tmpl);
    auto* p = new FakeRoundRect(t, t.name + "#" + std::to_string(all.size()));
    all.emplace_back(p);
    return p;
}

// Lookup shared by the typed accessors. An unknown name raises std::out_of_range and a control of
// another type raises std::bad_cast, so a mistaken test stops here with an exception.
template <class T>
static T& Named(std::map<std::string, platform::Control*>& by_name, const std::string& name) {
    auto it = by_name.find(name);
    if (it == by_name.end()) throw std::out_of_range("no control named " + name);
    return dynamic_cast<T&>(*it->second);
}

FakeLabel& FakeControls::label(const std::string& n) {
    return Named<FakeLabel>(by_name, n);
}
FakeRoundRect& FakeControls::rect(const std::string& n) {
    return Named<FakeRoundRect>(by_name, n);
}
FakeLine& FakeControls::line(const std::string& n) {
    return Named<FakeLine>(by_name, n);
}
FakeCanvas& FakeControls::canvas(const std::string& n) {
    return Named<FakeCanvas>(by_name, n);
}

std::string FakeSerial::PortName(int index) {
    // PortCount ignores shrink_after_count, which is how a list that shrinks between counting and
    // naming is played: with 3 ports and a limit of 1, the count is still 3 but index 1 raises the
    // index error.
    if (index < 0 || index >= static_cast<int>(ports.size()) ||
        (shrink_after_count >= 0 && index >= shrink_after_count)) {
        throw platform::PortIndexError("port index out of range");
    }
    if (name_fails.count(index) > 0) throw std::runtime_error("port name unreadable");
    return ports[index];
}

std::string FakeSerial::PortDevice(int index) {
    // Asked first even when a device is listed, so that a bad index or an unreadable name fails
    // here just as in PortName.
    const std::string name = PortName(index);
    return index < static_cast<int>(devices.size()) ? devices[index] : name;
}

void FakeSerial::Write(const std::string& bytes) {
    // After a failure the bytes are not recorded either, so `sent` shows only what was written
    // before the far end went away.
    if (failed) return;
    sent.push_back(bytes);
    sent_to.push_back(chosen);
    if (open && answering.count(chosen) > 0) {
        // Answers are appended, so several writes before one ReadAll queue several frames. The
        // counter rises before the remainder is taken: the first answer carries 1, the 255th 255
        // and the 256th 0.
        incoming += MakeFrame(0, 0, 0, ++answer_sequence % 256);
    }
}

void FakeSerial::ChoosePort(int index) {
    // The same range rule as PortName, but name_fails plays no part: a port with an unreadable
    // name can still be chosen. On a throw the earlier choice stands.
    if (index < 0 || index >= static_cast<int>(ports.size()) ||
        (shrink_after_count >= 0 && index >= shrink_after_count)) {
        throw platform::PortIndexError("port index out of range");
    }
    chosen = index;
}

bool FakeSerial::Open() {
    // Counts attempts, including those refused below.
    ++opens;
    failed = false;
    // The test for a negative index must come first, since it keeps ports[chosen] from being read
    // when no port was chosen. Ports are refused by name in `unopenable` and by index in `busy`.
    if (chosen < 0 || unopenable.count(ports[chosen]) > 0 || busy.count(chosen) > 0) return false;
    open = true;
    return true;
}

// ------------------------------------------------------------------------------------ files

namespace {

// A stream holds a path and a reference to its FakeFiles, not the content, so the FakeFiles must
// outlive it. Every access looks the path up again, so changes made to the file meanwhile are
// seen. The error code stays set after a failure; later successes do not clear it.
class MemoryStream : public platform::TextStream {
  public:
    MemoryStream(FakeFiles& owner, std::string path, bool reading)
        : owner_(owner), path_(std::move(path)), reading_(reading) {}
    std::size_t Write(std::string_view text) override {
        if (reading_) {
            error_ = 1;
            return 0;
        }
        if (owner_.throw_on_write.count(path_) > 0) throw platform::FileError("write raised");
        if (owner_.write_error.count(path_) > 0) {
            error_ = 5;
            return 0;
        }
        // Room is shared by all streams on the path and is used up by writes. With 10 bytes left,
        // writing 8 leaves 2; writing 3 then fails whole and still leaves 2.
        if (auto left = owner_.room.find(path_); left != owner_.room.end()) {
            if (text.size() > left->second) {
                error_ = 28;  // no space left
                return 0;
            }
            left->second -= text.size();
        }
        // Unlike room, this limit applies afresh to each write and is not used up. With a limit of
        // 4, a 10-byte text stores 4 bytes and reports 4, while a 4-byte text passes without
        // error.
        auto partial = owner_.partial_write.find(path_);
        if (partial != owner_.partial_write.end() && partial->second < text.size()) {
            owner_.files[path_] += text.substr(0, partial->second);
            written_ += partial->second;
            error_ = 28;  // no space left
            return partial->second;
        }
        owner_.files[path_] += text;
        written_ += text.size();
        return text.size();
    }
    std::optional<std::string> ReadLine() override {
        const std::string& s = owner_.files[path_];
        if (pos_ >= s.size()) return std::nullopt;
        // CR, LF and CR LF each end a line. For "a\r\nb" the CR is found at 1, the position moves
        // to 2, and the LF there is skipped to reach 3, so no empty line appears between "a" and
        // "b".
        std::size_t end = s.find_first_of("\r\n", pos_);
        std::string line =
            s.substr(pos_, end == std::string::npos ? std::string::npos : end - pos_);
        if (end == std::string::npos) {
            pos_ = s.size();
        } else {
            pos_ = end + 1;
            if (s[end] == '\r' && pos_ < s.size() && s[pos_] == '\n') ++pos_;
        }
        return line;
    }
    bool AtEnd() override { return pos_ >= owner_.files[path_].size(); }
    int LastError() override { return error_; }
    bool Sync() override {
        if (owner_.sync_error.count(path_) > 0) {
            error_ = 5;  // an I/O error
            return false;
        }
        owner_.journal.push_back("sync " + path_);
        return true;
    }
    bool Close() override {
        // Only the first call can report the failure or take data away; later calls return true.
        if (closed_) return true;
        closed_ = true;
        if (owner_.close_error.count(path_) == 0) return true;
        // Like a quota or network file system that refuses the data only at closing.
        std::string& content = owner_.files[path_];
        // What is lost is cut from the end of the file. If 100 bytes hold 30 from this stream and
        // 10 are to be kept, 20 are lost and 80 remain. Both minimums stop the unsigned
        // subtractions from wrapping, for instance when the file was shortened meanwhile.
        std::size_t lost = written_;
        if (auto keeps = owner_.close_error_keeps.find(path_);
            keeps != owner_.close_error_keeps.end()) {
            lost -= std::min(keeps->second, written_);
        }
        content.resize(content.size() - std::min(lost, content.size()));
        error_ = 122;  // quota exceeded
        return false;
    }

  private:
    FakeFiles& owner_;
    std::string path_;
    bool reading_;
    std::size_t pos_ = 0;
    std::size_t written_ = 0;
    bool closed_ = false;
    int error_ = 0;
};

// Gives "/prog/a" for "/prog/a/b.txt", and an empty string when there is no slash or the only one
// comes first, as in "/prog".
std::string Parent(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

std::optional<std::string> FakeFiles::Resolve(const std::string& relative_name) {
    if (resolve_fails) return std::nullopt;
    return program_folder + "/" + relative_name;
}

bool FakeFiles::CreateFolder(const std::string& path) {
    // Folders are made one level at a time, as the parent must already be known. Making an
    // existing folder again succeeds.
    if (create_folder_fails || folders.count(Parent(path)) == 0) return false;
    folders.insert(path);
    return true;
}

std::unique_ptr<platform::TextStream> FakeFiles::Open(const std::string& path, bool truncate,
                                                      bool reading) {
    // This throw comes before the reset below, so OpenError still gives the reason of the previous
    // open.
    if (throw_on_open.count(path) > 0) throw platform::FileError("open raised");
    // The reasons a system would give: a folder that is not there, or a file where it was.
    open_error = 0;
    if (no_stream.count(path) > 0) {
        open_error = no_stream_error;
        return nullptr;
    }
    if (folders.count(Parent(path)) == 0) {
        open_error = files.count(Parent(path)) > 0 ? ENOTDIR : ENOENT;
        return nullptr;
    }
    if (reading && files.count(path) == 0) {
        open_error = ENOENT;
        return nullptr;
    }
    // The file changes at opening, before any write: Create empties it at once, and both Create
    // and Append make it exist even if nothing is written.
    if (truncate) files[path].clear();
    if (!reading) files[path];  // created when absent
    return std::make_unique<MemoryStream>(*this, path, reading);
}

std::unique_ptr<platform::TextStream> FakeFiles::Create(const std::string& path) {
    return Open(path, true, false);
}
std::unique_ptr<platform::TextStream> FakeFiles::Append(const std::string& path) {
    return Open(path, false, false);
}
std::unique_ptr<platform::TextStream> FakeFiles::Read(const std::string& path) {
    return Open(path, false, true);
}

bool FakeFiles::Rename(const std::string& from, const std::string& to) {
    if (rename_fails || files.count(from) == 0) return false;
    // An existing target is overwritten. Only files move; a folder name is refused because it is
    // not in the map.
    files[to] = files[from];
    files.erase(from);
    journal.push_back("rename " + from + " " + to);
    return true;
}

std::optional<platform::Files::Tail> FakeFiles::ReadTail(const std::string& path,
                                                         std::size_t max_bytes) {
    auto it = files.find(path);
    if (it == files.end() || tail_fails.count(path) > 0) return std::nullopt;
    const std::string& s = it->second;
    const std::size_t n = std::min(max_bytes, s.size());
    // Returns the size of the whole file beside its last bytes: for 10 bytes and a maximum of 4,
    // the size is 10 and the text is the last 4. An empty file gives size 0 and empty text,
    // distinct from the missing result of a failure.
    return Tail{s.size(), s.substr(s.size() - n)};
}

bool FakeFiles::Truncate(const std::string& path, std::uint64_t size) {
    auto it = files.find(path);
    // Truncation never lengthens a file. A size equal to the current one is accepted and
    // journaled.
    if (it == files.end() || truncate_fails.count(path) > 0 || size > it->second.size()) {
        return false;
    }
    it->second.resize(static_cast<std::size_t>(size));
    journal.push_back("truncate " + path + " " + std::to_string(size));
    return true;
}

bool FakeFiles::SyncFolder(const std::string& path) {
    if (sync_folder_fails || folders.count(path) == 0) return false;
    journal.push_back("sync folder " + path);
    return true;
}

std::string FakeFiles::at(const std::string& relative) const {
    auto it = files.find(program_folder + "/" + relative);
    return it == files.end() ? std::string() : it->second;
}

// Only CR LF splits here, unlike ReadLine, so a stray LF stays visible inside its line.
// "a\r\n\r\nb" gives "a", "" and "b"; a final CR LF adds no empty entry.
std::vector<std::string> FakeFiles::lines(const std::string& relative) const {
    std::vector<std::string> out;
    const std::string s = at(relative);
    std::size_t pos = 0;
    while (pos < s.size()) {
        std::size_t end = s.find("\r\n", pos);
        if (end == std::string::npos) {
            out.push_back(s.substr(pos));
            break;
        }
        out.push_back(s.substr(pos, end - pos));
        pos = end + 2;
    }
    return out;
}

// ------------------------------------------------------------------------------------ clock

std::int64_t At(int year, int month, int day, int hour, int minute, int second) {
    return civil::SecondsSince2000(year, month, day, hour, minute, second);
}

// ------------------------------------------------------------------------------------ rig

FakeMachine::FakeMachine() {
    // Sets the wall clock directly instead of advancing it, so elapsed time starts at 0 and ticks
    // at 1000.
    clock.seconds = At(2010, 3, 5, 7, 4, 9);
}

void FakeMachine::AdvanceTick() {
    // Grows by ticks alone, whereas the clock's elapsed time also grows in PassTo; the two part
    // once a test lets time pass without ticks.
    ms += 40;
    ++tick_count;
    clock.Advance(40);
}

ModelRig::ModelRig() : ModelRig(true) {}

// The FakeMachine base is built before the members, so the port, files and clock exist when
// machine() passes them on.
ModelRig::ModelRig(bool open) : model(MakeAcquisition(machine())) {
    if (open) Open();
}

void ModelRig::Tick() {
    AdvanceTick();
    model->Tick();
}

Rig::Rig() : Rig(true) {}

Rig::Rig(bool open) {
    w = MakeMainWindow(platform());
    if (open) Open();
}

void Rig::Open() {
    w->Event_Open();
}

void Rig::Tick() {
    // The clocks move first, so the timer step sees the time of this tick.
    AdvanceTick();
    w->MainTimer_Action();
}

std::string MakeFrame(int monitor, int tube, int kind, int sequence,
                      const std::vector<int>& payload) {
    std::string f(64, '\0');
    f[0] = static_cast<char>(255);
    f[1] = static_cast<char>(monitor);
    f[2] = static_cast<char>(tube);
    f[3] = static_cast<char>(kind);
    f[4] = static_cast<char>(sequence);
    // The payload fills bytes 5 to 62, so at most 58 values fit and further ones are dropped;
    // unused bytes stay zero.
    for (std::size_t i = 0; i < payload.size() && 5 + i < 63; ++i) {
        f[5 + i] = static_cast<char>(payload[i]);
    }
    int sum = 0;
    // Plain char may be signed, in which case the leading 255 would add -1 without this cast.
    for (int i = 0; i < 63; ++i) sum += static_cast<unsigned char>(f[i]);
    // The second remainder turns 255 into 0, so the checksum never equals the leading byte. With
    // all other arguments zero, sequence 0 sums to 255 and sequence 1 to 256, and both give 0.
    f[63] = static_cast<char>((sum % 256) % 255);
    return f;
}

}  // namespace vig::fake
