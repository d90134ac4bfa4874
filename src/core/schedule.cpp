// The reading schedule: the grid of reading intervals, the countdown, the freeze of a reading and
// the switch between live and frozen values.
#include <algorithm>
#include <string>

#include "core/main_window.h"

namespace vig {

namespace {

void SetTextIfChanged(Label* label, const std::string& text) {
    if (label != nullptr && label->Text() != text) label->SetText(text);
}

// Interval starts are multiples of the interval counted from 2000; floor division keeps that true
// for a clock that reads before 2000 as well.
int IntervalStart(int seconds, int interval) {
    int q = seconds / interval;
    if (seconds % interval != 0 && seconds < 0) --q;
    return q * interval;
}

int ClampAddress(int m) {
    return std::clamp(m, 1, 254);
}

}  // namespace

int MainWindow::GetTime() {
    // Times are 32-bit counts since 2000; they reach 2068 before they overflow.
    return static_cast<int>(Platform.clock.LocalSecondsSince2000());
}

void MainWindow::ReadingScheduleStep(int& dt) {
    const int s = SecondsNow;
    const int n = std::max(UpdateInt, 1);
    const int b = IntervalStart(s, n);

    // The first tick only lays the grid: the interval under way is not a whole one.
    if (LastBinStart == 0) {
        LastBinStart = b;
        dt = 0;
    }

    if (LastBinStart < b && ReadingTime < s) {
        Time2Go = 0;
        ShowTime2Go();
        ReadingTime = s;
        ++ReadingIndex;
        ShowReadingInfo();
        ErrorTextNext.clear();
        if (b != s) ErrorTextNext = "Late reading";
        if (LastBinStart > 0 && static_cast<long long>(LastBinStart) + n < b) {
            ErrorTextNext = "Skipped reading";
            Status[0][9][1] = CapAdd(Status[0][9][1], 1);
        }
        LastBinStart = b;
        FreezeMonitorData();
        RefreshDataFlag = true;
        SaveMonitorIndex = MonitorMin;
    } else {
        Time2Go = n - (s - b);
        ShowTime2Go();
    }
}

void MainWindow::ShowTime2Go() {
    const int t = Time2Go;
    if (t > 0) {
        if (ExactHold < 0 && t >= 60) ExactHold = 0;
        if (t % 10 == 0) ExactHold = 0;
        if (ExactHold <= 0) {
            int number;
            std::string unit;
            if (t >= 60 || (t > 50 && ExactHold == 0)) {
                unit = "minute";
                number = (t + 59) / 60;
            } else {
                unit = "second";
                number = ExactHold < 0 ? t : ((t - 1) / 10 + 1) * 10;
            }
            if (number > 1) unit += "s";
            SetTextIfChanged(Time2GoLabel, "Next Reading in:");
            SetTextIfChanged(Time2GoNumber, std::to_string(number));
            SetTextIfChanged(Time2GoUnit, unit);
            if (ExactHold < 0) ExactHold = 1;
        }
    } else {
        Time2Go = 0;
        SetTextIfChanged(Time2GoLabel, "Saving Data ...");
        if (Time2GoNumber != nullptr) Time2GoNumber->SetText("");
        if (Time2GoUnit != nullptr) Time2GoUnit->SetText("");
        ExactHold = -1;
    }
}

void MainWindow::FreezeMonitorData() {
    // The range is kept within 1..254 elsewhere; the clamp only guards the arrays.
    const int first = ClampAddress(MonitorMin);
    const int last = ClampAddress(MonitorMax);
    for (int m = first; m <= last; ++m) {
        const int st = MonitorStatusBin[m];
        MonitorStatusBinP[m] = st;
        MonitorStatusBin[m] = 0;
        // Counts, moves and positions of an interval in which the monitor missed a polling pass
        // are incomplete, so they are recorded as zeros; dwell and rest are timed by this program
        // and stay good.
        const bool whole = st == 1;
        for (int t = 1; t <= 16; ++t) {
            PositionP[m][t] = whole ? Position[m][t] : 0;
            PositionMP[m][t] = whole ? PositionM[m][t] : 0;
            for (int b = 0; b <= 17; ++b) {
                CountsP[m][t][b] = whole ? Counts[m][t][b] : 0;
                MovesP[m][t][b] = whole ? Moves[m][t][b] : 0;
                Counts[m][t][b] = 0;
                Moves[m][t][b] = 0;
                DwellP[m][t][b] = Dwell[m][t][b];
                Dwell[m][t][b] = 0;
            }
            RestCountP[m][t] = RestCount[m][t];
        }
    }
}

void MainWindow::SetCurrentPrevious() {
    if (ShowSelect != kScreenPrefs) {
        CurrentText->SetTextColour(ShowCurrent ? platform::kBlack : platform::kGrey);
        PreviousText->SetTextColour(ShowCurrent ? platform::kGrey : platform::kBlack);
    }
    CurrentText->SetUnderline(ShowCurrent);
    PreviousText->SetUnderline(!ShowCurrent);
    // The latest reading's date, time and number do not describe live values.
    const Colour info = ShowCurrent ? platform::kGrey : platform::kBlack;
    for (Label* label :
         {DateLabel, DateofReading, TimeLabel, TimeofReading, IndexLabel, IndexText}) {
        label->SetTextColour(info);
    }
    RefreshDataFlag = true;
}

}  // namespace vig
