// Acquisition is the program's model: the whole state of the acquisition and every operation on
// it, with no widget in it. The window (display/main_window.h) and the program without a window
// (app/) drive it and listen to it (core/acquisition_listener.h).
//
// The fields carry the names that the whole team uses for them (they are the vocabulary of the
// program), so they keep their UpperCamelCase names. Every array has fixed bounds, inclusive of
// both ends as the comments give them, and is allocated once with the object; the object itself
// lives on the heap because its arrays are megabytes. The methods are defined in the folder of the
// subsystem they belong to: core/, link/, recording/.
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

#include "core/acquisition_listener.h"
#include "core/banner.h"
#include "core/clocks.h"
#include "core/reading_schedule.h"
#include "core/sizes.h"
#include "core/tick_hooks.h"
#include "link/accumulators.h"
#include "link/frame_log.h"
#include "link/frame_router.h"
#include "link/frame_scanner.h"
#include "link/link_watch.h"
#include "link/pass_tracker.h"
#include "link/port_search.h"
#include "link/status_cells.h"
#include "link/status_table.h"
#include "link/unit_request.h"
#include "platform/machine.h"
#include "recording/fault_log.h"
#include "recording/recorder.h"
#include "recording/settings_file.h"

namespace vig {

class Acquisition {
  public:
    explicit Acquisition(platform::Machine machine);
    Acquisition(const Acquisition&) = delete;
    Acquisition& operator=(const Acquisition&) = delete;
    virtual ~Acquisition();

  private:
    // The operator's choices (recording/settings_file.h), first: the names below refer to them.
    Settings settings_;
    // The serial port, files and clocks the program runs on; the parts below are built on them.
    platform::Machine host_;

  public:
    // The operator's choices. The program changes them through the requests below, which keep
    // them valid and mark the file to be written; a test sets the scene with EditSettings, which
    // marks the file to be written as well.
    const Settings& CurrentSettings() const { return settings_; }
    Settings& EditSettings() {
        settings_unsaved_ = true;
        return settings_;
    }
    // The serial port, files and clocks the program runs on.
    platform::Machine Machine() const { return host_; }

    // ---------------------------------------------------------------- What the unit is asked for
    // The screen the operator looks at, and the monitor and tube on show, decide what each request
    // asks of the unit (counts, levels or dump samples) and of which monitor and tube. Without a
    // window it stays the Counts of the range's first monitor.
    struct OnShow {
        int screen = kScreenCounts;
        int monitor = 1;
        int tube = 0;  // 0: none chosen
    };
    const OnShow& Shown() const { return shown_; }
    void ShowScreen(int screen) { shown_.screen = screen; }
    void ShowMonitor(int monitor) { shown_.monitor = monitor; }
    void ShowTube(int tube) { shown_.tube = tube; }

    // ---------------------------------------------------------------- Operator requests
    // A reset of status cells (the Status screen's code), or the saving of every table to the log
    // (-1), done at the tick; 0: none asked.
    void AskStatusReset(int code) { status_reset_code_ = code; }
    int StatusResetAsked() const { return status_reset_code_; }

    // ---------------------------------------------------------------- Settings
    // A change of the settings that the file does not hold yet.
    bool SettingsUnsaved() const { return settings_unsaved_; }
    // Writes the settings file when a change waits for it. A write that fails leaves the change
    // waiting, so the next occasion (leaving the Preferences screen, the quit) tries again.
    void SaveSettings() {
        if (settings_unsaved_) ReadWriteSettingFile(true);
    }

    // ---------------------------------------------------------------- 9. The saving pass
    // The monitor the saving pass writes next (0: no pass under way); a test starts a pass at
    // a monitor of its choice.
    int SavingMonitor() const { return saving_monitor_; }
    void SetSavingMonitor(int m) { saving_monitor_ = m; }

    // ---------------------------------------------------------------- Set by the program
    // Before Open: an entry written right after the startup entry (the program names its folder
    // there; none when empty), and the settings given on the command line, which replace the
    // file's at the start and are saved to it at once, as a change on the Preferences screen is.
    void SetStartup(std::string note, SettingsChoice given) {
        startup_note_ = std::move(note);
        given_settings_ = std::move(given);
    }
    // Whoever listens to the model: the window, the program's report without a window, tests.
    // Not owned; each stays until the model is gone.
    void AddListener(AcquisitionListener& listener) { listeners_.push_back(&listener); }
    void RemoveListener(AcquisitionListener& listener) { std::erase(listeners_, &listener); }
    // Hands an event to every listener: Tell(&AcquisitionListener::BannerChanged).
    template <class... Params, class... Args>
    void Tell(void (AcquisitionListener::*event)(Params...), Args&&... args) {
        for (AcquisitionListener* l : listeners_) (l->*event)(args...);
    }

    // ================================================================ Operations
    // core/: start-up and shutdown, the tick, the reading schedule, the operator's requests.
    // Start-up: the log, the data folder, the settings; the first reading's grid is laid at the
    // first tick.
    void Open();
    // The end of the run: the part interval, a last try of every buffer, the last entry.
    void Close();

    // The 40 ms tick, as the steps below in this order, with the hooks' steps at their points
    // (core/tick_hooks.h): the window runs its own there (display/window_tick.cpp).
    void Tick();
    // Whoever runs steps of its own within the tick (not owned; it stays while the model runs).
    void SetTickHooks(TickHooks& hooks) { hooks_ = &hooks; }
    void ReadClocks();           // the tick clock, the elapsed clock, the wall clock
    void PerSecondWork();        // once a second: dwell and rest, the schedule, the byte counts
    bool ServeLink();            // a port search, or read, scan and send; true: a valid frame
    void JudgeLink(bool frame);  // 10 s without a frame: search again; the unit's silence limit
    void TakeDueReading();       // a reading that waited for the polling pass under way
    void SavingStep();           // the monitors of the saving pass that are due this tick
    void BannerStep();           // the next message, once the one shown has stood long enough
    void StatusResetStep();      // a reset of status cells that the operator asked for

    int GetTime();  // the wall clock's second in the run's time base, read now
    // What the wall clock did this tick, logged and handed on to the schedule.
    void WallClockNews(const Clocks::WallNews& news);
    void LogTimeStamps();  // "Time stamps: ..." of the base in use
    void ReadingScheduleStep();
    bool PollingPassOpen() const;
    // pass_ended: the polling pass under way ended; otherwise it is given up on, and the
    // monitors of the range read 50 for it.
    void TakeReading(bool pass_ended);
    // A stop between two readings: the interval under way is written as a reading of its own.
    void TakeStopReading();
    // Whether the second the clocks read closes the interval that began at `since` (by default the
    // interval under way): a reading falls due.
    bool ReadingFallsDue() const { return ReadingFallsDue(schedule_.IntervalUnderWay()); }
    bool ReadingFallsDue(int since) const;
    // The banner's message, shown and waiting (core/banner.h); the model and the window say what
    // is wrong through it.
    const Banner& Messages() const { return banner_; }
    Banner& Messages() { return banner_; }
    // The clocks as this tick read them (core/clocks.h).
    const Clocks& Time() const { return clocks_; }
    // Seconds to the next reading (0 while a reading is being saved).
    int Countdown() const { return countdown_; }
    // The latest reading taken (none yet: index 0); a test seeds it to write readings of its own.
    const ReadingStamp& LatestReading() const { return latest_; }
    ReadingStamp& LatestReading() { return latest_; }
    // The grid of intervals and the reading due on it (core/reading_schedule.h).
    const ReadingSchedule& Schedule() const { return schedule_; }
    // Monitors of a saving pass written per tick: one, or more when the pass would not end
    // well within the interval.
    int SavesPerTick() const;
    // The countdown to the next reading has moved (0: a reading is being saved).
    void CountDown(int seconds);
    void FreezeMonitorData();
    // The stamp of a reading taken at `seconds`, and the reading as the listeners get it.
    void StampReading();
    Reading MakeReading() const;
    // One line on the latest reading: its number, date and time, and the frozen status of every
    // monitor of its range ("Reading 3 5 Mar 10 10:30:00 M1 1 M2 51"), then what keeps readings
    // from the files, if anything: no port ("; no port open (searching for ttyUSB0)") and lines
    // that wait for their files ("; files: M1-M4 waiting, 3 readings, No space left on device").
    std::string ReadingReport() const;

    // The operator's requests (from the window): each changes the settings as asked, keeps the
    // range and the interval valid and marks the settings file to be written.
    void ChooseInterval(int seconds);
    void ChooseRange(int min, int max);  // a monitor entering the range starts afresh
    void ToggleOutputKind(int kind);     // 0..5, as the settings file's digits
    void ToggleTimeStamps();
    void ChoosePort(int index);  // one of the labels the last search listed
    void SearchPortAgain();
    void ClearLiveValues(int m);  // a monitor entering the range

    // link/: port, request, frame scan and dispatch, decoders, status.
    // A port search (link/port_search.h), its outcome logged and on the banner.
    void SetSerialPort();
    // Where the link stands, as the port search and the frames have left it.
    enum class LinkState {
        kNoPortChosen,  // nothing to search for: the operator chooses a port
        kSearching,     // a search is asked for or under way, or the port is missing
        kOpenSilent,    // the port is open and no valid frame has come since
        kAnswering,     // the unit answers on the open port
    };
    LinkState Link() const;
    void PortAnswers();  // the first valid frame since the port was opened
    // What the link's silences ask for: a search, the unit taken as silent (link/link_watch.h).
    const LinkWatch& Watch() const { return watch_; }
    LinkWatch& Watch() { return watch_; }
    const PortSearch& Ports() const { return ports_; }
    const StatusTable& Table() const { return status_; }
    StatusTable& Table() { return status_; }
    PortSearch& Ports() { return ports_; }
    // Sends this tick's request to the unit (UnitRequest), unless the last one is still unsent.
    void Transmit();
    const UnitRequest& Request() const { return request_; }
    // The Frame screen's log (FrameLog): the window starts it (1), stops it (0) or asks for a
    // stored frame (-(row * 21 + column)).
    // The counts, moves, dwell and rest of every monitor, live and frozen (link/accumulators.h).
    const Accumulators& Values() const { return values_; }
    Accumulators& Values() { return values_; }
    // Who answered the polling pass under way, and each monitor's statuses (link/pass_tracker.h).
    const PassTracker& Passes() const { return passes_; }
    PassTracker& Passes() { return passes_; }
    const FrameLog& FramesLogged() const { return frame_log_; }
    void SetFrameLogIndex(int index) { frame_log_.SetIndex(index); }
    // The operator's choice of the dump's sample code (1 to 127) on the Dump screen.
    void SetDataReturn(int code) { request_.SetDataReturn(code); }
    // Cuts the bytes received (after what an earlier call kept) into frames and dispatches each
    // valid one; stream_ended: no more bytes will follow these. True when a frame was valid.
    bool ScanInput(const std::string& received, bool stream_ended);
    // One valid frame through the router (link/frame_router.h), and what it did to the listeners.
    void DispatchFrame(const FrameBytes& frame);
    void RcvDwell(int seconds);
    void StatusReset();

    // recording/: data files, settings file, fault log, date and time text.
    void BeginSavingPass();  // the monitors of the range, as frozen now, are to be written
    void SaveMonitorData();
    void TakeRecorderBanner();  // what the recorder's last saves put on the banner
    // Lines that wait for their files, as of the latest save (Recorder::WaitingFiles); empty when
    // nothing waits.
    std::string FilesWaiting() const { return recorder_.WaitingFiles().text; }
    // The data files and their write buffers (recording/recorder.h).
    const Recorder& DataFiles() const { return recorder_; }
    Recorder& DataFiles() { return recorder_; }
    void ReadWriteSettingFile(bool write);
    void TakeGivenSettings();  // the settings given at the start over the file's, logged and saved
    // The fault log (recording/fault_log.h): entries and faults handed on to it.
    void WriteFaultLog(const std::string& text) { faults_.WriteFaultLog(text); }
    void ReportFault(const std::string& source, const std::string& text,
                     const std::string& detail = {}) {
        faults_.ReportFault(source, text, detail);
    }
    void ClearFault(const std::string& source) { faults_.ClearFault(source); }
    void WriteHeldFaults() { faults_.WriteHeldFaults(); }
    void WriteFaultRepeats() { faults_.WriteFaultRepeats(); }
    const FaultLog& Faults() const { return faults_; }
    const FrameScanner& Scanner() const { return scanner_; }
    FrameScanner& Scanner() { return scanner_; }
    FaultLog& Faults() { return faults_; }

  private:
    OnShow shown_;
    bool settings_unsaved_ = false;
    int status_reset_code_ = 0;
    int countdown_ = 0;
    int saving_monitor_ = 0;
    // The range frozen with the reading being written: the saving pass writes exactly these
    // monitors, once each, whatever the operator does to the range meanwhile.
    int save_first_ = 1;
    int save_last_ = 1;
    std::string startup_note_;
    SettingsChoice given_settings_;
    std::vector<AcquisitionListener*> listeners_;
    FaultLog faults_;
    FrameScanner scanner_;
    PortSearch ports_{host_.serial};
    StatusTable status_;
    UnitRequest request_;
    FrameLog frame_log_;
    LinkWatch watch_;
    Accumulators values_;
    PassTracker passes_;
    FrameRouter router_{scanner_, status_, frame_log_, passes_, values_};
    Recorder recorder_{host_.files, faults_};
    Clocks clocks_;
    Banner banner_;
    ReadingStamp latest_;
    ReadingSchedule schedule_;
    TickHooks no_hooks_;
    TickHooks* hooks_ = &no_hooks_;

    // What a routed frame did, for the listeners and the reading due.
    void PassClosed(bool unit_frame);
    void TellTubes(const FrameRouter::TubesAdded& added);
    void TellLogged(const FrameLog::Outcome& out, const FrameBytes& frame);
};

// Builds the model on the heap (its arrays are megabytes).
std::unique_ptr<Acquisition> MakeAcquisition(platform::Machine machine);

}  // namespace vig
