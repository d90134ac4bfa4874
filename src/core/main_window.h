// MainWindow holds the whole acquisition state of the program and every operation on it.
//
// The fields carry the names that the whole team uses for them (they are the vocabulary of the
// program), so they keep their UpperCamelCase names. Every array has fixed bounds, inclusive of
// both ends as the comments give them, and is allocated once with the object; the object itself
// lives on the heap because its arrays are megabytes. The methods are defined in the folder of the
// subsystem they belong to: core/, link/, recording/, display/.
//
// Nothing here is locked: the timer tick and the window's event handlers all run on the one thread
// of the user interface and never overlap.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/status_cells.h"
#include "platform/platform.h"

namespace vig {

struct DumpSamples;  // link/dump_plot.h

template <class T, std::size_t A>
using Array1 = std::array<T, A>;
template <class T, std::size_t A, std::size_t B>
using Array2 = std::array<std::array<T, B>, A>;
template <class T, std::size_t A, std::size_t B, std::size_t C>
using Array3 = std::array<std::array<std::array<T, C>, B>, A>;

using platform::Canvas;
using platform::Colour;
using platform::Label;
using platform::Line;
using platform::RoundRect;

// Sizes of the per-monitor arrays: address 0..254, tube 0..16, beam 0..17.
constexpr std::size_t kAddresses = 255;
constexpr std::size_t kTubes = 17;
constexpr std::size_t kBeams = 18;
// Status table: address 0..254, row 0..16, column 0..20.
constexpr std::size_t kStatusRows = 17;
constexpr std::size_t kStatusColumns = 21;
// Write buffers: one per monitor of the range (at most 32) and one spare. Each starts at 64 KiB
// and grows only while its lines wait for a file that cannot be written, up to 16 MiB: about 1300
// readings of every kind (45 minutes at 2 s readings), 130000 of the counts-per-monitor line.
constexpr std::size_t kWriteBuffers = 33;
constexpr std::size_t kWriteBufferStartBytes = 64 * 1024;
constexpr std::size_t kWriteBufferBytes = 16 * 1024 * 1024;

// Every count, move, dwell or rest second and status counter stops here.
constexpr int kCap = 99999;
inline int CapAdd(int value, long long add) {
    long long sum = static_cast<long long>(value) + add;
    return sum > kCap ? kCap : static_cast<int>(sum);
}

// Screen codes of ShowSelect.
enum Screen : int {
    kScreenCounts = 0,
    kScreenLevels = 1,
    kScreenDump = 2,
    kScreenFrame = 3,
    kScreenStatus = 4,
    kScreenPrefs = 6,
    kScreenDwell = 7,
    kScreenMoves = 8,
};

class MainWindow {
  public:
    explicit MainWindow(platform::Platform platform);
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;
    ~MainWindow();

    // The controls, serial ports, files and clocks the program runs on.
    platform::Platform Host;

    // ---------------------------------------------------------------- 1. Serial link, frames
    std::string CommPort;
    bool SerialPortOpen = false;
    bool SerialPortChange = true;
    int NoFrameCount = 0;
    int NoStatusFrame = 0;
    Array1<int, 101> MyFrame{};  // bytes 0..63 of the latest valid frame
    int RcvMonitor = 0;
    int RcvTube = 0;
    int TicksEntry = 0;
    std::string ErrorTextNext;
    // What the banner shows now: a message waits in ErrorTextNext until the one shown has stood
    // long enough to be read.
    std::string BannerText;
    // Several ports may carry the chosen name (every converter of the unit's make does). The
    // device that the last search opened, and whether a valid frame has come from it since: one
    // that never answered gives way to the next port of that name at the next search.
    std::string PortChosenDevice;
    bool PortAnswered = false;
    // The "Port open" entry of the port now open, and the entries written since the unit last
    // answered: while it is silent the search goes round its candidates every 10 s, and each is
    // logged once, not at every turn.
    std::string PortOpenEntry;
    // The ports the last search listed, as the Preferences screen shows them: grey when listed,
    // black for the one open, red for one that would not open and for the chosen port when it
    // is not there. A line the search left alone keeps its mark.
    enum class PortMark { kNone, kListed, kOpen, kRefused, kMissing };
    struct ListedPort {
        std::string name;
        PortMark mark = PortMark::kNone;
    };
    Array1<ListedPort, 8> PortsListed{};
    std::vector<std::string> PortOpenEntries;
    // "No port chosen" has been logged since a port was last chosen: it is said once.
    bool NoPortEntryWritten = false;

    // ---------------------------------------------------------------- 2. Display selection
    int ShowSelect = kScreenLevels;
    int ShowSelectNext = kScreenCounts;
    bool ShowCurrent = false;
    bool ShowCurrentNext = true;
    bool RefreshDataFlag = false;
    int MonitorShow = 1;
    int TubeShow = 0;
    int DataRtn = 0;
    Array1<int, 6> ShowDumpData{};
    // The Dump screen's trace offsets (1..5), stepped by 50 in its header cells.
    Array1<int, 6> DumpOffsets{};
    // Which side of the tubes the Levels screen sums up: its header's Min/Max, MinD/MaxD (the
    // even beams) or MinC/MaxC (the odd ones).
    enum class LevelsSide { kBoth, kEven, kOdd };
    LevelsSide LevelsPair = LevelsSide::kBoth;
    Array1<Colour, 6> DumpColorVector{};
    int FrameLogIndex = 0;
    Array3<int, 17, 21, 65> FrameLogData{};

    // ---------------------------------------------------------------- 3. Operator requests
    int MouseGo = 0;
    int MouseGoTicks = 0;
    std::string KeyNext;
    int TestMode = 0;
    int QuitTimer = 0;
    bool QuitAsked = false;  // "Quit Now / Cancel" waits for an answer
    int StatusResetCode = 0;

    // ---------------------------------------------------------------- 4. Settings
    int UpdateInt = 1800;
    int MonitorMin = 1;
    int MonitorMax = 1;
    // The kinds of line each reading writes (the six "Output Data Type" boxes, in the order of
    // the settings file's digits): counts, counts per tube, moves, moves per tube, positions,
    // dwell per tube.
    Array1<bool, 6> OutputKinds{true, false, false, false, false, false};
    bool SaveChanges = false;

    // ---------------------------------------------------------------- 5. Live accumulators
    Array3<int, kAddresses, kTubes, kBeams> Counts{};
    Array3<int, kAddresses, kTubes, kBeams> Moves{};
    Array3<int, kAddresses, kTubes, kBeams> Dwell{};
    Array2<int, kAddresses, kTubes> Position{};
    Array2<int, kAddresses, kTubes> PositionM{};
    Array2<int, kAddresses, kTubes> RestCount{};
    Array2<bool, kAddresses, kTubes> ActiveMove{};
    Array2<bool, kAddresses, kTubes> MoveUpFlag{};
    Array3<bool, kAddresses, kTubes, kBeams> MoveCountFlag{};

    // ---------------------------------------------------------------- 6. Frozen copies (P)
    Array3<int, kAddresses, kTubes, kBeams> CountsP{};
    Array3<int, kAddresses, kTubes, kBeams> MovesP{};
    Array3<int, kAddresses, kTubes, kBeams> DwellP{};
    Array2<int, kAddresses, kTubes> PositionP{};
    Array2<int, kAddresses, kTubes> PositionMP{};
    Array2<int, kAddresses, kTubes> RestCountP{};
    Array1<int, kAddresses> MonitorStatusBinP{};

    // ---------------------------------------------------------------- 7. Monitor status
    Array1<bool, kAddresses> ActiveMonitor{};
    // Tubes whose counts arrived in the polling pass under way, one bit a tube (bit 0: tube 1):
    // a monitor that sent some of its counts frames but not all has missed the pass.
    Array1<std::uint16_t, kAddresses> CountsTubesSeen{};
    Array1<int, kAddresses> MonitorStatus{};
    Array1<int, kAddresses> MonitorStatusBin{};
    Array3<int, kAddresses, kStatusRows, kStatusColumns> Status{};
    Array3<int, kAddresses, kStatusRows, kStatusColumns> StatusType{};
    int& StatusAt(int monitor, Cell cell) { return Status[monitor][cell.row][cell.column]; }
    int StatusAt(int monitor, Cell cell) const { return Status[monitor][cell.row][cell.column]; }
    int& StatusTypeAt(int monitor, Cell cell) { return StatusType[monitor][cell.row][cell.column]; }
    int StatusTypeAt(int monitor, Cell cell) const {
        return StatusType[monitor][cell.row][cell.column];
    }
    // One more of a counter of the table, up to the cap.
    void CountStatus(int monitor, Cell cell) {
        StatusAt(monitor, cell) = CapAdd(StatusAt(monitor, cell), 1);
    }

    // ---------------------------------------------------------------- 8. Reading schedule
    int SecondsNow = 0;
    int LastBinStart = 0;
    int ReadingTime = 0;
    int Time2Go = 0;
    int ReadingIndex = 0;
    std::string ReadingStringDate;
    std::string ReadingStringTime;
    // Readings stamped and placed in the zone's standard time all year (settings file
    // "Time Stamps: Standard"), so that a data file never repeats or skips an hour.
    bool TimeStampsStandard = false;
    // The grid of intervals has been laid (LastBinStart alone cannot say so: 0 is a valid
    // interval start, and any start before 2000 is negative), and the interval it was laid with.
    bool GridPlaced = false;
    int GridInterval = 0;
    // A reading that is due but waits for the polling pass under way to end: the second it fell
    // due in (its stamp) and the start of the interval it opens.
    bool ReadingDue = false;
    int ReadingDueSecond = 0;
    int ReadingDueStart = 0;

    // ---------------------------------------------------------------- 9. Files and output
    std::optional<std::string> DataFolder;  // nullopt: no reference was obtained
    int SaveMonitorIndex = 0;
    // The range frozen with the reading being written: the saving pass writes exactly these
    // monitors, once each, whatever the operator does to the range meanwhile.
    int SaveMonitorMin = 1;
    int SaveMonitorMax = 1;
    // The bytes allocated for each buffer (its size()); WriteBufferIndex of them are pending,
    // always whole lines, oldest first.
    Array1<std::vector<std::uint8_t>, kWriteBuffers> WriteBuffer{};
    Array1<int, kWriteBuffers> WriteBufferIndex{};
    // Pending lines belong to a monitor, not to a place in the range: the address whose lines a
    // buffer holds (meaningful while it holds any).
    Array1<int, kWriteBuffers> WriteBufferMonitor{};
    // Readings dropped from a full buffer and not yet logged.
    Array1<int, kWriteBuffers> WriteBufferDropped{};
    // Whether a monitor's file is known to end with a whole line in this run. Not known at the
    // start (the last run may have stopped part-way through a line) nor after a write that may
    // have stopped part-way; the file is checked before it is next appended to.
    Array1<bool, kAddresses> DataFileWhole{};
    // Bytes at the head of a monitor's pending lines that a write whose flush or close then
    // failed may or may not have left in its file (network, quota and copy-on-write file systems
    // report a full disk only there). Before the file is next appended to, its end is compared
    // with those lines and only the ones really there leave the buffer.
    Array1<std::size_t, kAddresses> DataFileUnconfirmed{};
    // The lines of the reading being saved, built here before they join the monitor's buffer.
    std::string ReadingLines;
    // Why the latest save failed, in the system's words where it gave a reason ("No space left
    // on device"), else the failure itself: the report of a reading names it while lines wait.
    std::string FileFailureReason;
    int FaultLogCount = 0;
    // While set, every entry given to the fault log is also copied here, whether or not the log
    // takes it: the port search hands its entries on to OnPortNews this way.
    std::vector<std::string>* FaultLogCopy = nullptr;
    // Faults that may come back at every reading, by their source ("M3", "Prefs", "Port") and
    // text: logged when they start, then at most once an hour with how often they came back, and
    // when they stop. One that comes back within an hour of its last entry goes on as the same
    // fault, so a disk or a port that keeps failing and recovering writes a few entries an hour.
    // The entries of monitors' faults wait for the end of the saving pass (WriteHeldFaults), so
    // that monitors with the same fault share them ("M1-M32: File write error").
    struct RepeatedFault {
        int times = 0;           // since its first entry
        int unlogged = 0;        // since its last entry
        std::int32_t entry = 0;  // tick clock at its last entry
        bool active = false;     // not cleared since it last came
        bool cleared = false;    // its last entry said it was cleared
        // A monitor's fault, until the end of the pass: its first entry waits; it stopped; it came
        // back with nothing untold (a new start if an hour has passed).
        bool start_waits = false, stopped = false, back = false;
        // Said after the text of its first and hourly entries, as it stood then (the ports seen
        // by a search that does not find its port); not part of what makes it the same fault.
        std::string detail;
    };
    std::map<std::pair<std::string, std::string>, RepeatedFault> FaultRepeats;
    // While set, entries wait here (start-up, until the settings file has chosen the time base
    // of the stamps).
    std::optional<std::vector<std::string>> FaultLogWaiting;
    std::string HTab;
    std::string CR;
    std::string CRLF;

    // ---------------------------------------------------------------- 10. Screen objects
    Array2<Label*, 17, 22> ChText{};
    Array1<std::string, 21> CountHeader{};
    Array1<RoundRect*, 33> StatusBox{};
    Array1<Label*, 33> StatusLabel{};
    Array1<int, 5> WindowTLHW{};

    // State that the tick handler keeps from one tick to the next; only the cycle touches it.
    int TicksEntryP = 0;
    bool TickSeen = false;  // a previous tick exists, so an interval between ticks can be taken
    int TicksMax = 0;
    int SecondsNowP = 0;
    bool SecondSeen = false;  // a previous tick read the wall clock
    // Elapsed time: this tick's reading of the elapsed clock, and how far of it has been handed
    // out as whole seconds of dwell and rest.
    std::int64_t ElapsedMs = 0;
    std::int64_t ElapsedMsP = 0;
    // Where the wall clock stood at a known moment of the elapsed clock; the two disagreeing by
    // more than 2 s means the wall clock was stepped.
    int WallAnchor = 0;
    std::int64_t WallAnchorMs = 0;
    bool ClockBefore2000Logged = false;
    // Daylight saving (how far local time stands ahead of standard time) at the last second
    // looked at, so that its beginning and end are logged with the last reading before them.
    std::optional<std::int64_t> SavingSeen;
    int SavingCheckedSecond = 0;
    int RcvCharCountMin = 999;
    int RcvCharCountMax = 0;
    std::string InputStr;
    int TicksError = 0;
    int MouseGoP = 0;
    // Kept by the countdown display between calls.
    int ExactHold = 0;
    // The request between calls of Transmit (bytes 0..10 used).
    Array1<int, 13> Xvec{};
    // Sequence number of the previous frame, kept by FrameStatus.
    int FrameIndexP = 0;
    // Plot state of the dump decoder.
    int xplot = 0;
    Array1<int, 6> yplot{};
    Array1<bool, 6> FlagP{};

    // ---------------------------------------------------------------- Fixed controls
    Label* VIGSystemText = nullptr;
    Line* TitleLine = nullptr;
    Line* LineDSTop = nullptr;
    Line* LineDSLeft = nullptr;
    Line* LineDSRight = nullptr;
    Label* DispSelText = nullptr;
    Label* MonitorText = nullptr;
    Label* CurrentText = nullptr;
    Label* PreviousText = nullptr;
    Label* CountsText = nullptr;
    Label* MovesText = nullptr;
    Label* DwellText = nullptr;
    Label* PrefsText = nullptr;
    Label* LevelsText = nullptr;
    Label* DumpText = nullptr;
    Label* FrameText = nullptr;
    Label* StatusText = nullptr;
    Line* LineReadingTop = nullptr;
    Line* LineReadingRt = nullptr;
    Label* ErrorBanner = nullptr;
    Label* Time2GoLabel = nullptr;
    Label* Time2GoNumber = nullptr;
    Label* Time2GoUnit = nullptr;
    Label* DateLabel = nullptr;
    Label* DateofReading = nullptr;
    Label* TimeLabel = nullptr;
    Label* TimeofReading = nullptr;
    Label* IndexLabel = nullptr;
    Label* IndexText = nullptr;
    Line* LineMonTop = nullptr;
    Line* LineMonRt = nullptr;
    Label* MonitorStatusLabel = nullptr;
    RoundRect* StatusBoxT = nullptr;
    Label* StatusLabelT = nullptr;
    Line* LineBeamTop = nullptr;
    Line* LineLeft = nullptr;
    Line* LineRight = nullptr;
    Line* LineTopSep = nullptr;
    Line* LineLeftSep = nullptr;
    Line* LineRightSep = nullptr;
    Label* BeamText = nullptr;
    RoundRect* MonShowStRect = nullptr;
    Label* ChTextT = nullptr;
    Canvas* DataCanvas = nullptr;
    Label* UpdIntLabel = nullptr;
    Label* UpdIntText = nullptr;
    Label* MonRangeLabel = nullptr;
    Label* MonRangeText = nullptr;
    Label* TimeStampsLabel = nullptr;
    Label* TimeStampsText = nullptr;
    Line* LineSerialPort = nullptr;
    Label* PortText = nullptr;
    Array1<Label*, 8> PortList{};
    Line* LineDataFolder = nullptr;
    Label* DataFolderLabel = nullptr;
    Label* DataFolderPath = nullptr;
    Label* OutFileLabel = nullptr;
    Label* OFcolumnLabel = nullptr;
    Label* OFcntLabel = nullptr;
    Label* OFmovLabel = nullptr;
    Label* OFdwlLabel = nullptr;
    Label* OFposLabel = nullptr;
    Array1<RoundRect*, 6> OFcheckG{};
    Label* PrefsNoteText = nullptr;
    Label* SaveStatusText = nullptr;
    Line* LineBottom = nullptr;
    Label* VersionText = nullptr;
    Label* QuitText = nullptr;

    // ---------------------------------------------------------------- Set by the program
    // An entry written right after the startup entry (the program names its folder there);
    // none when empty.
    std::string StartupNote;
    // Called once a reading is taken, its statuses frozen and its saving pass begun: a program
    // without a window reports the reading from here.
    std::function<void()> OnReadingTaken;
    // Called with each entry the port search gives the fault log ("Port not found: ...",
    // "Port open: ...", "No port chosen; ..."): a program without a window shows them at once.
    std::function<void(const std::string&)> OnPortNews;

    // ================================================================ Operations
    // core/: start-up and shutdown, the cycle, the reading schedule.
    void Event_Open();
    void Event_Close();
    // The window manager asks the window to close (Alt+F4, a close button of the desktop).
    void Event_CloseRequest();
    bool QuitText_MouseDown(int x, int y);
    void AskQuitConfirmation();
    void MainTimer_Action();
    int GetTime();
    void WatchWallClock();
    void WatchClockSteps();
    void WatchDaylightSaving();
    std::int64_t SavingNow();
    void LogTimeStamps();  // "Time stamps: ..." of the base in use
    int ElapsedSeconds();
    void ReadingScheduleStep();
    bool PollingPassOpen() const;
    // pass_ended: the polling pass under way ended; otherwise it is given up on, and the
    // monitors of the range read 50 for it.
    void TakeReading(bool pass_ended);
    // A stop between two readings: the interval under way is written as a reading of its own.
    void TakeStopReading();
    // Whether the second `SecondsNow` closes the interval that began at `since` (by default the
    // interval under way): a reading falls due.
    bool ReadingFallsDue() const { return ReadingFallsDue(LastBinStart); }
    bool ReadingFallsDue(int since) const;
    // Monitors of a saving pass written per tick: one, or more when the pass would not end
    // well within the interval.
    int SavesPerTick() const;
    void ShowTime2Go();
    void FreezeMonitorData();
    void SetCurrentPrevious();
    // One line on the latest reading: its number, date and time, and the frozen status of every
    // monitor of its range ("Reading 3 5 Mar 10 10:30:00 M1 1 M2 51"), then what keeps readings
    // from the files, if anything: no port ("; no port open (searching for ttyUSB0)") and lines
    // that wait for their files ("; files: M1-M4 waiting, 3 readings, No space left on device").
    std::string ReadingReport() const;

    // link/: port, request, frame scan and dispatch, decoders, status.
    void SetSerialPort();
    void PortAnswers();  // the first valid frame since the port was opened
    bool PortText_MouseDown(int x, int y);
    bool PortList_MouseDown(int index, int x, int y);
    void Transmit();
    bool ScanInput();  // true when at least one valid frame was found
    void DispatchFrame();
    // The unit's frame ends a pass; a pass whose closing frame was lost is closed by the next.
    void ClosePollingPass(bool unit_frame);
    void FrameStatus();
    void RcvFrameData();
    void RcvCountsData();
    void RcvDwell(int seconds);
    void RcvLevelsData();
    void RcvDumpData();
    void ChangeDumpHeader();
    void StatusReset();

    // recording/: data files, settings file, fault log, date and time text.
    void BeginSavingPass();  // the monitors of the range, as frozen now, are to be written
    void SaveMonitorData();
    void FlushWriteBuffers();  // one more try for every buffer still holding lines (at quit)
    // Lines that wait for their files, as of the latest save: the monitors, the most readings
    // one of them holds and why the latest save failed ("M1-M4 waiting, 3 readings, No space
    // left on device"); empty when nothing waits.
    std::string FilesWaiting() const;
    void ReadWriteSettingFile(bool write);
    void WriteFaultLog(const std::string& text);
    // A fault of `source` that may repeat (see FaultRepeats), and the end of every fault of it.
    // `detail` follows the text in its first and hourly entries.
    void ReportFault(const std::string& source, const std::string& text,
                     const std::string& detail = {});
    void ClearFault(const std::string& source);
    void WriteHeldFaults();      // the end of a saving pass: the monitors' entries, shared
    void WriteFaultRepeats();    // at quit: how often each fault came back since its last entry
    void WriteWaitingEntries();  // ends FaultLogWaiting
    static std::string Seconds2String(int seconds);

    // display/: layout, screens, live display, operator controls.
    void BuildLayout();
    void CreateScreen();
    void SSChange();
    void SSCountsM(bool on);
    void SSMovesM(bool on);
    void SSDwellM(bool on);
    void SSPrefsM(bool on);
    void SSDumpM(bool on);
    void SSStatusM(bool on);
    void SSLevelsM(bool on);
    void SSFrameM(bool on);
    void RestoreCountHeader();
    void ClearChannelText();
    void RefreshData();
    // Row t of the channel grid: the position, then the values of the total and of each beam.
    void ShowTubeRow(int t, const Array1<int, kBeams>& values, int position);
    void ShowReadingInfo();
    void StampReading();
    // What the engineers' screens show of the link (display/engineer_screens.cpp).
    void ShowStatusItem(int monitor, int row, int column);
    void ShowStatusCell(int monitor, int row, int column);
    void ShowFrameLogCell(int row, int column);
    void ShowStoredFrame(int row, int column);
    void ShowLevelsRow(int tube, const std::array<int, 17>& levels, int low, int high);
    bool DumpFrozen();
    void DrawDumpColumn(const DumpSamples& s);
    void ShowDumpValues();
    void ShowTubePosition(int tube, int position);
    void ShowBanner();
    void ShowQuit();
    void ShowDataFolder();
    void ShowMonitorName();  // ReadingStringDate and ReadingStringTime of ReadingTime
    void ShowStatusBoxes();
    void ShowMonitorRange();
    void ShowTimeStamps();
    void ShowOutputKinds();
    void ShowPortList();
    void ShowUpdateInt();
    void ChangeMonitorShow();
    void ChangeUpdateInt();
    void ChangeMonRange(bool lowerEnd);
    void ClearLiveValues(int m);  // a monitor entering the range
    bool Event_KeyDown(const std::string& key);
    void ProcessKey();
    bool CountsText_MouseDown(int x, int y);
    bool MovesText_MouseDown(int x, int y);
    bool DwellText_MouseDown(int x, int y);
    bool PrefsText_MouseDown(int x, int y);
    bool LevelsText_MouseDown(int x, int y);
    bool DumpText_MouseDown(int x, int y);
    bool FrameText_MouseDown(int x, int y);
    bool StatusText_MouseDown(int x, int y);
    bool CurrentText_MouseDown(int x, int y);
    bool PreviousText_MouseDown(int x, int y);
    bool MonitorText_MouseDown(int x, int y);
    void MonitorText_MouseUp(int x, int y);
    bool UpdIntText_MouseDown(int x, int y);
    void UpdIntText_MouseUp(int x, int y);
    bool MonRangeText_MouseDown(int x, int y);
    bool TimeStampsText_MouseDown(int x, int y);
    void MonRangeText_MouseUp(int x, int y);
    bool SaveStatusText_MouseDown(int x, int y);
    bool VersionText_MouseDown(int x, int y);
    bool ChTextT_MouseDown(int index, int x, int y);
    void ChTextT_MouseUp(int index, int x, int y);
    bool StatusBoxT_MouseDown(int index, int x, int y);
    bool OFcheckG_MouseDown(int index, int x, int y);
};

// Builds the window on the heap (its arrays are megabytes).
std::unique_ptr<MainWindow> MakeMainWindow(platform::Platform platform);

}  // namespace vig
