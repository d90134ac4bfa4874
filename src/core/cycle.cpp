// The 40 ms tick: time, the per-second work, the link, the silence limits and the requests that
// handlers left for the cycle, always in the same order.
#include <algorithm>
#include <cstdlib>

#include "core/main_window.h"

namespace vig {

void MainWindow::MainTimer_Action() {
    // 1. Tick timing.
    TicksEntryP = TicksEntry;
    TicksEntry = Host.clock.Ticks();
    if (TickSeen && TicksEntry - TicksEntryP > TicksMax) TicksMax = TicksEntry - TicksEntryP;
    TickSeen = true;

    // 2. Per-second step, at every new second of the wall clock. The seconds handed to dwell and
    // rest are elapsed seconds, and they go in before the schedule may freeze a reading: the
    // seconds that just passed belong to the interval they passed in.
    ElapsedMs = Host.clock.ElapsedMilliseconds();
    SecondsNow = GetTime();
    WatchWallClock();
    if (!SecondSeen || SecondsNow != SecondsNowP) {
        SecondSeen = true;
        SecondsNowP = SecondsNow;
        RcvDwell(ElapsedSeconds());
        if (SaveMonitorIndex == 0) ReadingScheduleStep();
        using namespace cells;
        StatusAt(0, kLongestTickGap) = TicksMax;
        StatusAt(0, kLongestTickGapEver) = std::max(StatusAt(0, kLongestTickGapEver), TicksMax);
        TicksMax = 0;
        StatusAt(0, kFewestBytesEver) = std::min(StatusAt(0, kFewestBytesEver), RcvCharCountMin);
        StatusType[0][kFewestBytesEver.row][kFewestBytesEver.column] = kTypeMinimum;
        StatusAt(0, kFewestBytes) = RcvCharCountMin;
        StatusType[0][kFewestBytes.row][kFewestBytes.column] = kTypeMinimum;
        RcvCharCountMin = 999;
        StatusAt(0, kMostBytes) = RcvCharCountMax;
        StatusAt(0, kMostBytesEver) = std::max(StatusAt(0, kMostBytesEver), RcvCharCountMax);
        RcvCharCountMax = 0;
    }

    // 3. Link: a port search, or receive, scan and send.
    bool frame_received = false;
    if (SerialPortChange) {
        // A search may block for a while, so the operator sees "Port Search" first.
        if (CommPort.empty() || ErrorBanner->Text() == "Port Search") {
            SetSerialPort();
            NoFrameCount = 0;
            CountStatus(0, cells::kPortSearches);
        } else {
            ErrorTextNext = "Port Search";
        }
    } else if (SerialPortOpen) {
        frame_received = ScanInput();
        if (ShowSelect == kScreenDump) {
            for (int i = 1; i <= 5; ++i) ChText[0][i + 7]->SetText(std::to_string(ShowDumpData[i]));
        }
        Transmit();
    }

    // 4. Link silence: about 10 s without a valid frame asks for a new port search.
    if (frame_received) {
        NoFrameCount = 0;
    } else if (++NoFrameCount > 250) {
        SerialPortChange = true;
    }

    // 5. Unit silence: no polling pass closed for more than 62 ticks.
    if (++NoStatusFrame > 62) {
        NoStatusFrame = 0;
        CountStatus(0, cells::kUnitSilences);
        for (int m = MonitorMin; m <= MonitorMax; ++m) {
            MonitorStatus[m] = 50;
            MonitorStatusBin[m] = 50;
            ActiveMonitor[m] = false;
            CountsTubesSeen[m] = 0;
        }
    }

    // A reading that waits for the polling pass under way is taken once the pass has ended, or
    // after a second without the unit's frame (a pass of 32 monitors takes about 9 ticks).
    if (ReadingDue && SaveMonitorIndex == 0) {
        if (!PollingPassOpen()) {
            TakeReading(true);
        } else if (NoStatusFrame > 25) {
            TakeReading(false);
        }
    }

    // 6. Requests of the display and of the operator.
    if (ShowSelectNext != ShowSelect) SSChange();
    if (ShowCurrentNext != ShowCurrent) {
        ShowCurrent = ShowCurrentNext;
        SetCurrentPrevious();
    }
    if (RefreshDataFlag) {
        RefreshDataFlag = false;
        RefreshData();
    }
    if (SaveMonitorIndex > 0) SaveMonitorData();
    if (!KeyNext.empty()) {
        ProcessKey();
        KeyNext.clear();
    }

    // 7. Error banner: a message stays at least 75 clock ticks unless the banner is empty.
    if (ErrorBanner->Text() != ErrorTextNext &&
        (std::abs(TicksEntry - TicksError) > 75 || ErrorBanner->Text().empty())) {
        TicksError = TicksEntry;
        ErrorBanner->SetText(ErrorTextNext);
    }

    // 8. Quit confirmation times out after 5 s.
    if (QuitTimer > 0 && std::abs(TicksEntry - QuitTimer) > 300) {
        QuitText->SetText("Quit");
        QuitTimer = 0;
    }

    // 9. Status reset.
    if (StatusResetCode != 0) StatusReset();

    // 10. Press-and-hold repeat: first after more than 34 clock ticks, then every more than 4.
    if (MouseGo != MouseGoP) {
        MouseGoP = MouseGo;
        MouseGoTicks = TicksEntry + 30;
    }
    if (MouseGo != 0 && TicksEntry - MouseGoTicks > 4) {
        MouseGoTicks = TicksEntry;
        switch (std::abs(MouseGo)) {
            case 1:
                ChangeUpdateInt();
                break;
            case 2:
                ChangeMonRange(true);
                break;
            case 3:
                ChangeMonRange(false);
                break;
            case 4:
                ChangeMonitorShow();
                break;
            case 100:
            case 102:
            case 103:
            case 104:
            case 105:
            case 106:
            case 107:
                ChangeDumpHeader();
                break;
            default:
                WriteFaultLog("MouseGo State Fault");
                MouseGo = 0;
                break;
        }
    }
}

}  // namespace vig
