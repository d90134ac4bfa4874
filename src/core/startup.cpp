// Start-up and shutdown of the acquisition.
#include <algorithm>
#include <string>
#include <vector>

#include "core/acquisition.h"
#include "core/rules.h"

namespace vig {

void Acquisition::Open() {
    faults_.NewRun();
    shown_.screen = kScreenCounts;
    banner_.Start();
    // The settings file chooses the time base of the stamps (standard time or the wall clock's),
    // and the entries of the start-up belong to the run like the rest: they wait until it has
    // been read, and keep their order.
    faults_.HoldEntries();
    WriteFaultLog("System 1 startup");
    if (!startup_note_.empty()) WriteFaultLog(startup_note_);

    // The data folder need not exist yet: it is created when a reading is first written.
    try {
        recorder_.SetFolder(host_.files.Resolve("VIGSystem4 Data"));
    } catch (const std::exception&) {
        recorder_.SetFolder(std::nullopt);
    }
    if (!recorder_.Folder()) {
        banner_.Say("Unable to access data folder");
        WriteFaultLog("Startup: Unable to access data folder");
    }

    settings_.CommPort.clear();
    watch_.AskSearch();
    settings_.UpdateInt = 1800;
    settings_.TimeStampsStandard = false;
    settings_.MonitorMin = 1;
    settings_.MonitorMax = 1;
    shown_.monitor = settings_.MonitorMin;
    settings_.OutputKinds = {true, false, false, false, false, false};
    ReadWriteSettingFile(false);
    settings_unsaved_ = false;
    TakeGivenSettings();
    LogTimeStamps();
    faults_.WriteWaitingEntries();
    watch_.Start();
    schedule_.Start();
    latest_.index = 0;
    saving_monitor_ = 0;
    passes_.Start();
    status_.Start();
    recorder_.Start();
}

void Acquisition::Close() {
    // A reading still being written, the crossings of the interval under way, and lines held
    // back by failed writes would end with the program: finish the pass, write the part
    // interval, and try every pending buffer once more before the last entry.
    TakeStopReading();
    recorder_.Flush();
    WriteFaultRepeats();
    WriteFaultLog("System 1 shutdown");
    ports_.Close();
    SaveSettings();
}

void Acquisition::TakeGivenSettings() {
    const SettingsChoice& given = given_settings_;
    std::vector<std::string> changed;
    if (given.UpdateInt && *given.UpdateInt != settings_.UpdateInt) {
        ChooseInterval(*given.UpdateInt);
        changed.push_back("Update Interval " + std::to_string(settings_.UpdateInt));
    }
    if (given.Range && (given.Range->first != settings_.MonitorMin ||
                        given.Range->second != settings_.MonitorMax)) {
        ChooseRange(given.Range->first, given.Range->second);
        // The command line checked the range already; the model keeps its limits regardless.
        LimitRange(settings_);
        changed.push_back("Monitor Min " + std::to_string(settings_.MonitorMin) + ", Monitor Max " +
                          std::to_string(settings_.MonitorMax));
    }
    if (given.CommPort && *given.CommPort != settings_.CommPort) {
        settings_.CommPort = *given.CommPort;
        watch_.AskSearch();
        settings_unsaved_ = true;
        changed.push_back("Comm Port " + settings_.CommPort);
    }
    if (given.OutputKinds && *given.OutputKinds != settings_.OutputKinds) {
        settings_.OutputKinds = *given.OutputKinds;
        settings_unsaved_ = true;
        std::string digits;
        for (const bool kind : settings_.OutputKinds) digits += kind ? '1' : '0';
        changed.push_back("Output File Checkboxes " + digits);
    }
    if (changed.empty()) return;
    std::string entry = "Prefs: from the command line:";
    for (std::size_t i = 0; i < changed.size(); ++i) entry += (i == 0 ? " " : ", ") + changed[i];
    WriteFaultLog(entry);
    // Saved now rather than at the quit, so that a crash or a kill keeps them as well.
    ReadWriteSettingFile(true);
}

void Acquisition::ReadWriteSettingFile(bool write) {
    try {
        const auto path = host_.files.Resolve("VIGSystem4 Settings.txt");
        std::string failure = "Unable to access settings file";
        if (path && write) {
            failure = WriteSettingsFile(host_.files, *path, settings_);
            // Only a file that was written settles the changes; after a failure the next
            // occasion (leaving the Preferences screen, the quit) tries again.
            if (failure.empty()) settings_unsaved_ = false;
        } else if (path) {
            SettingsRead read = ReadSettingsFile(host_.files, *path, settings_);
            settings_ = std::move(read.settings);
            for (const std::string& entry : read.entries) WriteFaultLog(entry);
            if (!read.entries.empty()) banner_.Say("Settings: see the log");
            failure = std::move(read.failure);
        }
        if (failure.empty()) {
            ClearFault("Prefs");
        } else {
            ReportFault("Prefs", "Prefs: " + failure);
            banner_.Say(failure);
        }
    } catch (...) {
        ReportFault("Prefs", "Prefs: Write Data Exception");
    }
    if (!write) LimitRange(settings_);
}

}  // namespace vig
