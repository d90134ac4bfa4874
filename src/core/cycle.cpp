// The 40 ms tick: time, the per-second work, the link, the silence limits and the requests that
// handlers left for the cycle. The order is deliberate: the seconds that passed are counted before
// a reading may freeze, the link is served before its silence is judged, and the screen is
// refreshed after the data of this tick are in.
#include <algorithm>
#include <cstdlib>

#include "core/main_window.h"

namespace vig {

void MainWindow::MainTimer_Action() {
    // The longest gap between ticks goes to the status table: it shows how late the timer ran.
    TicksEntryP = TicksEntry;
    TicksEntry = Host.clock.Ticks();
    if (TickSeen && TicksEntry - TicksEntryP > TicksMax) TicksMax = TicksEntry - TicksEntryP;
    TickSeen = true;

    // Once at every new second of the wall clock. The seconds handed to dwell and rest are
    // elapsed seconds, and they go in before the schedule may freeze a reading: the seconds that
    // just passed belong to the interval they passed in.
    ElapsedMs = Host.clock.ElapsedMilliseconds();
    SecondsNow = GetTime();
    WatchWallClock();
    if (!SecondSeen || SecondsNow != SecondsNowP) {
        SecondSeen = true;
        SecondsNowP = SecondsNow;
        RcvDwell(ElapsedSeconds());
        // A saving pass still under way when the next reading falls due (a short interval, a
        // slow disk) is finished first: the interval chosen is the interval recorded.
        if (SaveMonitorIndex > 0 && ReadingFallsDue()) {
            while (SaveMonitorIndex > 0) SaveMonitorData();
        }
        if (SaveMonitorIndex == 0) ReadingScheduleStep();
        using namespace cells;
        StatusAt(0, kLongestTickGap) = TicksMax;
        StatusAt(0, kLongestTickGapEver) = std::max(StatusAt(0, kLongestTickGapEver), TicksMax);
        TicksMax = 0;
        StatusAt(0, kFewestBytesEver) = std::min(StatusAt(0, kFewestBytesEver), RcvCharCountMin);
        StatusTypeAt(0, kFewestBytesEver) = kTypeMinimum;
        StatusAt(0, kFewestBytes) = RcvCharCountMin;
        StatusTypeAt(0, kFewestBytes) = kTypeMinimum;
        RcvCharCountMin = 999;
        StatusAt(0, kMostBytes) = RcvCharCountMax;
        StatusAt(0, kMostBytesEver) = std::max(StatusAt(0, kMostBytesEver), RcvCharCountMax);
        RcvCharCountMax = 0;
    }

    // The link: a port search, or receive, scan and send.
    bool frame_received = false;
    if (SerialPortChange) {
        // A search may block for a while, so the operator sees "Port Search" first.
        if (CommPort.empty() || BannerText == "Port Search") {
            SetSerialPort();
            NoFrameCount = 0;
            CountStatus(0, cells::kPortSearches);
        } else {
            ErrorTextNext = "Port Search";
        }
    } else if (SerialPortOpen) {
        frame_received = ScanInput();
        ShowDumpValues();
        Transmit();
    }

    // About 10 s without a valid frame: the port is likely not the unit's any more (or the plug
    // came out), so a new search begins.
    if (frame_received) {
        NoFrameCount = 0;
        if (!PortAnswered) PortAnswers();
    } else if (++NoFrameCount > 250) {
        SerialPortChange = true;
    }

    // No polling pass closed for more than 62 ticks: the unit has stopped answering, and the
    // monitors show black until it answers again.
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

    // A reading that waits for the polling pass under way is taken once the pass has ended. A
    // pass of 32 monitors takes about 9 ticks, but a long chain or a slow converter may take
    // longer: the reading waits as long as the unit is not silent, and the silence limit above
    // closes a pass that never ends (its monitors then read 50). It waits no longer than a pass
    // can still end, though: not once the port is gone, nor into the next interval (a 1 or 2 s
    // interval is shorter than the silence limit).
    if (ReadingDue && SaveMonitorIndex == 0) {
        if (!PollingPassOpen()) {
            TakeReading(true);
        } else if (!SerialPortOpen || ReadingFallsDue(ReadingDueStart)) {
            TakeReading(false);
        }
    }

    // Requests that the display and the operator's handlers left for the tick: handlers only
    // set them, so that the window changes at one point of the tick.
    if (ShowSelectNext != ShowSelect) SSChange();
    if (ShowCurrentNext != ShowCurrent) {
        ShowCurrent = ShowCurrentNext;
        SetCurrentPrevious();
    }
    if (RefreshDataFlag) {
        RefreshDataFlag = false;
        RefreshData();
    }
    for (int saves = SavesPerTick(); saves > 0 && SaveMonitorIndex > 0; --saves) {
        SaveMonitorData();
    }
    if (!KeyNext.empty()) {
        ProcessKey();
        KeyNext.clear();
    }

    // A message on the banner stays at least 75 clock ticks unless the banner is empty, so that
    // one that comes and goes quickly can still be read.
    if (BannerText != ErrorTextNext &&
        (std::abs(TicksEntry - TicksError) > 75 || BannerText.empty())) {
        TicksError = TicksEntry;
        BannerText = ErrorTextNext;
        ShowBanner();
    }

    // An unanswered question to quit is withdrawn after 5 s.
    if (QuitTimer > 0 && std::abs(TicksEntry - QuitTimer) > 300) {
        QuitTimer = 0;
        QuitAsked = false;
        ShowQuit();
    }

    // A reset of status cells, or the saving of every table to the log, that the operator asked
    // for.
    if (StatusResetCode != 0) StatusReset();

    // A held press repeats its step: first after more than 34 clock ticks, then every more than
    // 4, so that one click steps once and a held one runs.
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
