// The display modes: which controls each screen shows and what its header row says.
//
// A screen is switched on or off by its SS...M method; switching off a screen that is not on
// leaves the window exactly as a real switch-off would, which is what start-up relies on.
#include <algorithm>
#include <string>
#include <vector>

#include "core/rules.h"
#include "display/main_window.h"

namespace vig {

using platform::kBlack;
using platform::kGrey;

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

// The display-select label of a screen: underlined and black while on, plain and grey while off.
void MarkSelect(Label* label, bool on) {
    label->SetUnderline(on);
    label->SetTextColour(on ? kBlack : kGrey);
}

// The switch method of every screen code.
struct ScreenSwitch {
    int code;
    void (MainWindow::*method)(bool on);
};
constexpr ScreenSwitch kScreenSwitches[] = {
    {kScreenCounts, &MainWindow::SSCountsM}, {kScreenLevels, &MainWindow::SSLevelsM},
    {kScreenDump, &MainWindow::SSDumpM},     {kScreenFrame, &MainWindow::SSFrameM},
    {kScreenStatus, &MainWindow::SSStatusM}, {kScreenPrefs, &MainWindow::SSPrefsM},
    {kScreenDwell, &MainWindow::SSDwellM},   {kScreenMoves, &MainWindow::SSMovesM},
};

// Calls the switch method of a screen code; false for a code without a screen.
bool SwitchScreen(MainWindow& w, int code, bool on) {
    for (const auto& screen : kScreenSwitches) {
        if (screen.code == code) {
            (w.*screen.method)(on);
            return true;
        }
    }
    return false;
}

}  // namespace

void MainWindow::SSChange() {
    SwitchScreen(*this, State().Shown().screen, false);
    if (!SwitchScreen(*this, ShowSelectNext, true)) {
        ShowSelectNext = kScreenCounts;
        SSCountsM(true);
    }
    model_->ShowScreen(ShowSelectNext);
    RefreshDataFlag = true;
}

void MainWindow::SSCountsM(bool on) {
    MarkSelect(CountsText, on);
}
void MainWindow::SSMovesM(bool on) {
    MarkSelect(MovesText, on);
}
void MainWindow::SSDwellM(bool on) {
    MarkSelect(DwellText, on);
}

void MainWindow::ShowDataFolder() {
    const std::optional<std::string>& folder = State().DataFiles().Folder();
    if (!folder) return;
    // In the separator-terminated form of a folder path ("home/lab/VIGSystem4 Data/") the last
    // field is empty and the one before it is the folder's own name.
    std::string path = *folder;
    while (!path.empty() && path.front() == '/') path.erase(0, 1);
    DataFolderPath->SetText(FolderLabelText(path + "/", "\r"));
}

void MainWindow::SSPrefsM(bool on) {
    MarkSelect(PrefsText, on);
    if (on) {
        MonitorText->SetTextColour(kGrey);
        CurrentText->SetTextColour(kGrey);
        PreviousText->SetTextColour(kGrey);
        ShowUpdateInt();
        ShowMonitorRange();
        ShowTimeStamps();
    } else {
        MonitorText->SetTextColour(kBlack);
        // Exactly one of the two shows black: the one of the values on show.
        CurrentText->SetTextColour(ShowCurrent ? kBlack : kGrey);
        PreviousText->SetTextColour(ShowCurrent ? kGrey : kBlack);
        // A write that failed leaves the change waiting, so the next occasion tries again.
        model_->SaveSettings();
    }

    // 357 labels: touch them only when the grid really changes between shown and hidden.
    if (ChText[1][1]->Visible() == on) {
        for (int r = 0; r <= 16; ++r) {
            for (int c = 0; c <= 20; ++c) ChText[r][c]->SetVisible(!on);
        }
    }
    LineTopSep->SetVisible(!on);
    LineLeftSep->SetVisible(!on);
    LineRightSep->SetVisible(!on);
    BeamText->SetVisible(!on);
    MonShowStRect->SetVisible(!on);

    for (Label* label :
         {UpdIntLabel, UpdIntText, MonRangeLabel, MonRangeText, TimeStampsLabel, TimeStampsText,
          DataFolderLabel, DataFolderPath, PortText, PrefsNoteText, SaveStatusText, OutFileLabel,
          OFcolumnLabel, OFcntLabel, OFmovLabel, OFdwlLabel, OFposLabel}) {
        label->SetVisible(on);
    }
    LineDataFolder->SetVisible(on);
    LineSerialPort->SetVisible(on);
    for (Label* port : PortList) port->SetVisible(on);
    for (RoundRect* box : OFcheckG) box->SetVisible(on);
}

void MainWindow::SSDumpM(bool on) {
    MarkSelect(DumpText, on);
    BeamText->SetVisible(!on);
    auto& window = Ui.MainWindowFrame();
    if (on) {
        ChText[0][0]->SetText("T1");
        model_->ShowTube(1);
        ChText[0][1]->SetText("P");
        ChText[0][2]->SetText("D1");
        model_->SetDataReturn(1);
        DumpOffsets.fill(0);
        for (int c = 3; c <= 7; ++c) {
            ChText[0][c]->SetText("0");
            ChText[0][c]->SetTextColour(DumpColorVector[c - 2]);
        }
        for (int c = 8; c <= 12; ++c) ChText[0][c]->SetText("L");
        for (int c = 13; c <= 20; ++c) ChText[0][c]->SetText("");
        window.SetSize(WindowTLHW[4] + 150, WindowTLHW[3] + 300);
        // The canvas reaches the window's bottom-right corner and covers the tube rows.
        DataCanvas->SetSize(window.Width() - DataCanvas->Left(),
                            window.Height() - DataCanvas->Top());
    } else {
        // At start-up the window already has its normal size and is left alone.
        if (window.Height() != WindowTLHW[3]) window.SetSize(WindowTLHW[4], WindowTLHW[3]);
        RestoreCountHeader();
    }
    DataCanvas->SetVisible(on);
}

void MainWindow::SSLevelsM(bool on) {
    MarkSelect(LevelsText, on);
    if (on) {
        LevelsPair = LevelsSide::kBoth;
        ChText[0][1]->SetText("Min");
        ChText[0][2]->SetText("Max");
        ClearChannelText();
    } else {
        RestoreCountHeader();
    }
}

void MainWindow::SSStatusM(bool on) {
    MarkSelect(StatusText, on);
    BeamText->SetVisible(!on);
    if (on) {
        ChText[0][0]->SetText("Status");
        ChText[0][1]->SetText("Host");
        ChText[0][2]->SetText("HBOX");
        ChText[0][3]->SetText("Mstr");
        for (int c = 4; c <= 11; ++c) ChText[0][c]->SetText("SL" + std::to_string(c - 3));
        for (int c = 12; c <= 20; ++c) ChText[0][c]->SetText("");
    } else {
        RestoreCountHeader();
    }
}

void MainWindow::SSFrameM(bool on) {
    MarkSelect(FrameText, on);
    BeamText->SetVisible(!on);
    if (on) {
        for (int c = 0; c <= 20; ++c) {
            ChText[0][c]->SetText(c == 1 ? "Frame" : c == 5 ? "M:T" : "");
        }
        ClearChannelText();
        model_->SetFrameLogIndex(1);
    } else {
        RestoreCountHeader();
        model_->SetFrameLogIndex(0);
    }
}

void MainWindow::RestoreCountHeader() {
    if (SameText(ChText[0][1]->Text(), CountHeader[1])) return;
    for (int c = 0; c <= 20; ++c) {
        ChText[0][c]->SetText(CountHeader[c]);
        ChText[0][c]->SetTextColour(kBlack);
    }
}

void MainWindow::ClearChannelText() {
    for (int r = 1; r <= 16; ++r) {
        for (int c = 1; c <= 20; ++c) {
            ChText[r][c]->SetText("0");
            ChText[r][c]->SetTextColour(kBlack);
        }
    }
}

}  // namespace vig
