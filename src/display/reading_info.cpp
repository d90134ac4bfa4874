// The reading on the window: the date, time and number of the latest one, the countdown to
// the next, and which values the grid shows (live or the latest reading's).
#include <string>

#include "display/main_window.h"

namespace vig {

void MainWindow::ShowReadingInfo() {
    const std::string index = std::to_string(State().LatestReading().index);
    if (DateofReading->Text() != State().LatestReading().date)
        DateofReading->SetText(State().LatestReading().date);
    if (TimeofReading->Text() != State().LatestReading().time)
        TimeofReading->SetText(State().LatestReading().time);
    if (IndexText->Text() != index) IndexText->SetText(index);
}

void MainWindow::ShowTime2Go(int t) {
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
        SetTextIfChanged(Time2GoLabel, "Saving Data ...");
        if (Time2GoNumber != nullptr) Time2GoNumber->SetText("");
        if (Time2GoUnit != nullptr) Time2GoUnit->SetText("");
        ExactHold = -1;
    }
}

void MainWindow::SetCurrentPrevious() {
    if (State().Shown().screen != kScreenPrefs) {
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
