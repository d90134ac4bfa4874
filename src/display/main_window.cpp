// The window around the model: its start-up and shutdown, and what it does with what the model
// tells it.
#include "display/main_window.h"

#include "link/dump_plot.h"

namespace vig {

MainWindow::MainWindow(platform::Platform platform)
    : model_(MakeAcquisition(platform.machine())), Ui(platform.controls) {
    // Until the window opens it shows the Levels screen's labels; the first tick switches to
    // Counts, as after every start.
    model_->ShowScreen(kScreenLevels);
    ShowSelectNext = kScreenCounts;
    BuildLayout();
    model_->AddListener(*this);
    model_->SetTickHooks(*this);
}

MainWindow::~MainWindow() = default;

std::unique_ptr<MainWindow> MakeMainWindow(platform::Platform platform) {
    return std::make_unique<MainWindow>(platform);
}

void MainWindow::Event_Open() {
    CreateScreen();
    DumpColorVector = {0, 0x00C800, 0xFF0000, 0x000000, 0x0000FF, 0xFF00FF};
    ShowBanner();
    model_->Open();
    // The first tick switches from Levels to Counts, which paints the whole screen once.
    model_->ShowScreen(kScreenLevels);
    ShowSelectNext = kScreenCounts;
    ShowCurrent = false;
    ShowCurrentNext = true;
    TestMode = 0;
    QuitTimer = 0;
    ShowDataFolder();
    ShowMonitorName();
    ShowOutputKinds();
    ShowTimeStamps();
    ShowStatusBoxes();
}

void MainWindow::Event_Close() {
    model_->Close();
}

// A close request from the window manager is as easy to make by mistake as a click on "Quit",
// and weeks of recording hang on it: it only asks for the same confirmation. While the question
// stands, a repeated request asks again and restarts its 5 s.
void MainWindow::Event_CloseRequest() {
    AskQuitConfirmation();
}

// ------------------------------------------------------------------------ what the model tells

void MainWindow::BannerChanged() {
    ShowBanner();
}

void MainWindow::TubeDecoded(int monitor, int tube, const Array1<int, kBeams>& counts, int position,
                             const Array1<int, kBeams>& moves, int move_position) {
    // The live grid follows the frames of the monitor on show. Dwell values change only by the
    // second, so on the Dwell screen the frame moves the position alone.
    if (!ShowCurrent || monitor != State().Shown().monitor) return;
    if (State().Shown().screen == kScreenCounts) {
        ShowTubeRow(tube, counts, position);
    } else if (State().Shown().screen == kScreenMoves) {
        ShowTubeRow(tube, moves, move_position);
    } else if (State().Shown().screen == kScreenDwell) {
        ShowTubePosition(tube, move_position);
    }
}

void MainWindow::DwellCounted() {
    // Live values change every second by their dwell and rest.
    if (ShowCurrent) RefreshDataFlag = true;
}

void MainWindow::LevelsDecoded(int monitor, int tube, const std::array<int, 17>& levels) {
    if (State().Shown().screen != kScreenLevels || monitor != State().Shown().monitor) return;
    // Even and odd beams come from the two sides of the tube; the header picks which to sum up.
    int min_even = 2048, min_odd = 2048, max_even = 0, max_odd = 0;
    for (int i = 0; i <= 16; ++i) {
        if (i % 2 == 0) {
            min_even = std::min(min_even, levels[i]);
            max_even = std::max(max_even, levels[i]);
        } else {
            min_odd = std::min(min_odd, levels[i]);
            max_odd = std::max(max_odd, levels[i]);
        }
    }
    int low, high;
    if (LevelsPair == LevelsSide::kEven) {
        low = min_even;
        high = max_even;
    } else if (LevelsPair == LevelsSide::kOdd) {
        low = min_odd;
        high = max_odd;
    } else {
        low = std::min(min_even, min_odd);
        high = std::max(max_even, max_odd);
    }
    ShowLevelsRow(tube, levels, low, high);
}

void MainWindow::DumpDecoded(const DumpSamples& samples) {
    // Holding Shift freezes the plot and the samples on show.
    if (DumpFrozen()) return;
    for (int k = 1; k <= 5; ++k) ShowDumpData[k] = samples.value[k];
    DrawDumpColumn(samples);
}

void MainWindow::StatusItemChanged(int monitor, int row, int column) {
    ShowStatusItem(monitor, row, column);
}

void MainWindow::StatusCellReset(int monitor, int row, int column) {
    ShowStatusCell(monitor, row, column);
}

void MainWindow::FrameLogged(int row, int column, int monitor, int tube) {
    ShowFrameLogCell(row, column, monitor, tube);
}

void MainWindow::StoredFrameAsked(int row, int column) {
    ShowStoredFrame(row, column);
}

void MainWindow::PortsListedChanged() {
    ShowPortList();
}

void MainWindow::CountdownChanged() {
    ShowTime2Go(State().Countdown());
}

void MainWindow::ReadingTaken(const Reading& /*reading*/) {
    ShowReadingInfo();
    RefreshDataFlag = true;
}

}  // namespace vig
