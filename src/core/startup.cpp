// Start-up and shutdown of the window, and the two-step Quit label.
#include <algorithm>
#include <string>
#include <vector>

#include "core/main_window.h"
#include "core/rules.h"

namespace vig {

namespace {

// The data-folder label shows at most the last 13 elements of the folder's absolute path, one
// per line, each followed by the separator.
std::string FolderLabelText(const std::string& absolute_path, const std::string& cr) {
    std::vector<std::string> fields;
    std::string field;
    for (char ch : absolute_path) {
        if (ch == '/') {
            fields.push_back(field);
            field.clear();
        } else {
            field += ch;
        }
    }
    fields.push_back(field);
    const int n = static_cast<int>(fields.size());
    std::string text;
    for (int i = std::max(1, n - 13); i <= n - 1; ++i) {
        text += fields[i - 1] + "/" + cr;
    }
    return text;
}

}  // namespace

void MainWindow::Event_Open() {
    FaultLogCount = 0;
    CreateScreen();
    DumpColorVector = {0, 0x00C800, 0xFF0000, 0x000000, 0x0000FF, 0xFF00FF};
    ShowSelect = kScreenLevels;
    ShowSelectNext = kScreenCounts;
    ShowCurrent = false;
    ShowCurrentNext = true;
    ErrorTextNext.clear();
    BannerText.clear();
    ErrorBanner->SetText(BannerText);
    HTab = std::string(1, '\t');
    CR = std::string(1, '\r');
    CRLF = "\r\n";
    // The settings file chooses the time base of the stamps (standard time or the wall clock's),
    // and the entries of the start-up belong to the run like the rest: they wait until it has
    // been read, and keep their order.
    FaultLogWaiting.emplace();
    WriteFaultLog("System 1 startup");
    if (!StartupNote.empty()) WriteFaultLog(StartupNote);

    // The data folder need not exist yet: it is created when a reading is first written.
    try {
        DataFolder = Host.files.Resolve("VIGSystem4 Data");
    } catch (const std::exception&) {
        DataFolder.reset();
    }
    if (DataFolder) {
        // In the separator-terminated form of a folder path ("home/lab/VIGSystem4 Data/") the
        // last field is empty and the one before it is the folder's own name.
        std::string path = *DataFolder;
        while (!path.empty() && path.front() == '/') path.erase(0, 1);
        DataFolderPath->SetText(FolderLabelText(path + "/", CR));
    } else {
        ErrorTextNext = "Unable to access data folder";
        WriteFaultLog("Startup: Unable to access data folder");
    }

    CommPort.clear();
    SerialPortChange = true;
    UpdateInt = 1800;
    TimeStampsStandard = false;
    MonitorMin = 1;
    MonitorMax = 1;
    MonitorShow = MonitorMin;
    MonitorText->SetText(MonitorName(MonitorShow));
    OutputKinds = {true, false, false, false, false, false};
    ReadWriteSettingFile(false);
    ShowOutputKinds();
    LogTimeStamps();
    ShowTimeStamps();
    WriteWaitingEntries();
    ShowStatusBoxes();
    SaveChanges = false;
    TestMode = 0;
    QuitTimer = 0;
    NoFrameCount = 0;
    NoStatusFrame = 0;
    LastBinStart = 0;
    GridPlaced = false;
    ReadingDue = false;
    ReadingIndex = 0;
    SaveMonitorIndex = 0;
    ActiveMonitor.fill(false);
    CountsTubesSeen.fill(0);
    for (auto& rows : StatusType) {
        for (auto& row : rows) row.fill(kTypeLatest);
    }
    for (std::size_t slot = 0; slot < kWriteBuffers; ++slot) {
        WriteBuffer[slot].assign(kWriteBufferStartBytes, 0);
        WriteBufferIndex[slot] = 0;
        WriteBufferDropped[slot] = 0;
    }
    ReadingLines.reserve(16 * 1024);  // a reading of every kind is about 12 KB
    DataFileWhole.fill(false);
    DataFileUnconfirmed.fill(0);
}

void MainWindow::Event_Close() {
    // A reading still being written, the crossings of the interval under way, and lines held
    // back by failed writes would end with the program: finish the pass, write the part
    // interval, and try every pending buffer once more before the last entry.
    TakeStopReading();
    FlushWriteBuffers();
    WriteFaultRepeats();
    WriteFaultLog("System 1 shutdown");
    if (SerialPortOpen) {
        Host.serial.Close();
        SerialPortOpen = false;
    }
    if (SaveChanges) ReadWriteSettingFile(true);  // clears SaveChanges once the file is written
}

// A close request from the window manager is as easy to make by mistake as a click on "Quit",
// and weeks of recording hang on it: it only asks for the same confirmation. While the question
// stands, a repeated request asks again and restarts its 5 s.
void MainWindow::Event_CloseRequest() {
    AskQuitConfirmation();
}

void MainWindow::AskQuitConfirmation() {
    QuitText->SetText("Quit Now / Cancel");
    QuitTimer = TicksEntry;
    QuitAsked = true;
}

bool MainWindow::QuitText_MouseDown(int x, int /*y*/) {
    const int h = QuitText->Width() / 2;
    if (!QuitAsked) {
        if (x > h) AskQuitConfirmation();
    } else if (x < h) {
        Host.controls.MainWindowFrame().RequestQuit();
    } else if (x > h) {
        QuitText->SetText("Quit");
        QuitTimer = 0;
        QuitAsked = false;
    }
    return false;
}

}  // namespace vig
