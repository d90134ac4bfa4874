// The window: the controls of the layout, what the operator has on show, and the handlers that
// turn the operator's input into requests to the acquisition model. It listens to the model and
// paints from it; the model never sees a control.
//
// The window holds the model: it reads the model's parts through const accessors, changes the
// model only through its requests, and runs its own steps at the tick's hooks. Only the tick's own
// thread touches it.
#pragma once

#include <memory>
#include <string>

#include "core/acquisition.h"
#include "platform/platform.h"

namespace vig {

struct DumpSamples;  // link/dump_plot.h

using platform::Canvas;
using platform::Colour;
using platform::Label;
using platform::Line;
using platform::RoundRect;

class MainWindow : public AcquisitionListener, public TickHooks {
  public:
    explicit MainWindow(platform::Platform platform);
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;
    ~MainWindow() override;

    // The model the window shows and drives; the program opens, ticks and closes it through the
    // window's events.
    const Acquisition& Model() const { return *model_; }
    Acquisition& Model() { return *model_; }

  private:
    // The window changes the model through its requests (model_->ChooseInterval(...)) and reads
    // it through State(), which offers the const accessors alone.
    std::unique_ptr<Acquisition> model_;
    const Acquisition& State() const { return *model_; }

  public:
    platform::Controls& Ui;

    // ---------------------------------------------------------------- What is on show
    // The screen asked for; the window switches to it at the tick (the model's Shown() is the
    // one on show).
    int ShowSelectNext = kScreenCounts;
    bool ShowCurrent = false;  // live values (true) or the latest reading's
    bool ShowCurrentNext = true;
    bool RefreshDataFlag = false;
    Array1<int, 6> ShowDumpData{};
    // The Dump screen's trace offsets (1..5), stepped by 50 in its header cells.
    Array1<int, 6> DumpOffsets{};
    // Which side of the tubes the Levels screen sums up: its header's Min/Max, MinD/MaxD (the
    // even beams) or MinC/MaxC (the odd ones).
    enum class LevelsSide { kBoth, kEven, kOdd };
    LevelsSide LevelsPair = LevelsSide::kBoth;
    Array1<Colour, 6> DumpColorVector{};
    // Plot state of the Dump screen's sweep.
    int xplot = 0;
    Array1<int, 6> yplot{};
    Array1<bool, 6> FlagP{};
    // Kept by the countdown display between calls.
    int ExactHold = 0;

    // ---------------------------------------------------------------- Operator input
    int MouseGo = 0;
    int MouseGoTicks = 0;
    int MouseGoP = 0;
    std::string KeyNext;
    int TestMode = 0;
    // The engineers' screens (Frame, Status, Levels, Dump) are offered once the key word has
    // been typed and the version label clicked; they start hidden.
    bool EngineerScreensShown = false;
    int QuitTimer = 0;
    bool QuitAsked = false;  // "Quit Now / Cancel" waits for an answer

    // ---------------------------------------------------------------- Screen objects
    Array2<Label*, 17, 22> ChText{};
    Array1<std::string, 21> CountHeader{};
    Array1<RoundRect*, 33> StatusBox{};
    Array1<Label*, 33> StatusLabel{};
    Array1<int, 5> WindowTLHW{};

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

    // ================================================================ Operations
    // Start-up and shutdown of the window around the model's.
    void Event_Open();
    void Event_Close();
    // The window manager asks the window to close (Alt+F4, a close button of the desktop).
    void Event_CloseRequest();
    bool QuitText_MouseDown(int x, int y);
    void AskQuitConfirmation();
    // The model's tick with the window's steps between its own (display/window_tick.cpp).
    void MainTimer_Action();
    // The window's steps at the tick's hooks (core/tick_hooks.h).
    void AfterLink(bool port_served) override;
    void AfterReadings() override;
    void AfterSaving() override;
    void AfterBanner() override;
    void AfterStatusReset() override;
    void OperatorViewStep();  // the screen and values asked for, a refresh of the grid
    void OperatorKeyStep();   // a key pressed
    void QuitStep();          // an unanswered question to quit is withdrawn
    void HeldButtonStep();    // a held press repeats its step

    // What the window hears from the model.
    void BannerChanged() override;
    void TubeDecoded(int monitor, int tube, const Array1<int, kBeams>& counts, int position,
                     const Array1<int, kBeams>& moves, int move_position) override;
    void DwellCounted() override;
    void LevelsDecoded(int monitor, int tube, const std::array<int, 17>& levels) override;
    void DumpDecoded(const DumpSamples& samples) override;
    void StatusItemChanged(int monitor, int row, int column) override;
    void StatusCellReset(int monitor, int row, int column) override;
    void FrameLogged(int row, int column, int monitor, int tube) override;
    void StoredFrameAsked(int row, int column) override;
    void PortsListedChanged() override;
    void CountdownChanged() override;
    void ReadingTaken(const Reading& reading) override;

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
    // What the engineers' screens show of the link (display/engineer_screens.cpp).
    void ShowStatusItem(int monitor, int row, int column);
    void ShowStatusCell(int monitor, int row, int column);
    void ShowFrameLogCell(int row, int column, int monitor, int tube);
    void ShowStoredFrame(int row, int column);
    void ShowLevelsRow(int tube, const std::array<int, 17>& levels, int low, int high);
    bool DumpFrozen();
    void DrawDumpColumn(const DumpSamples& s);
    void ShowDumpValues();
    void ShowTubePosition(int tube, int position);
    void ShowBanner();
    void ShowQuit();
    void ShowDataFolder();
    void ShowMonitorName();  // the latest reading's number, date and time
    void ShowStatusBoxes();
    void ShowMonitorRange();
    void ShowTimeStamps();
    void ShowOutputKinds();
    void ShowPortList();
    void ShowUpdateInt();
    void ChangeMonitorShow();
    void ChangeUpdateInt();
    void ChangeMonRange(bool lowerEnd);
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
    void ShowTime2Go(int seconds);  // the countdown to the next reading
    void SetCurrentPrevious();
    void ChangeDumpHeader();
    bool PortText_MouseDown(int x, int y);
    bool PortList_MouseDown(int index, int x, int y);
};

// Builds the window on the heap (its arrays are megabytes).
std::unique_ptr<MainWindow> MakeMainWindow(platform::Platform platform);

}  // namespace vig
