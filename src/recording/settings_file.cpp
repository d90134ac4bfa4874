// The settings file "VIGSystem4 Settings.txt" beside the program: seven lines of "key: value",
// and an eighth, "Time Stamps: Standard", for a lab that keeps its readings in standard time.
// Reading is tolerant (unknown lines are skipped, bad values ignored or clamped) and whatever the
// file holds, the monitor range comes out within 1..254 and at most 32 addresses, because the
// write buffers and the status boxes depend on it. Writing goes to a temporary file that is put on
// the disk and then replaces the old one in one step, so a crash, a power cut or a full disk never
// leaves half a settings file.
#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <stdexcept>
#include <string>

#include "core/main_window.h"
#include "core/rules.h"

namespace vig {

namespace {

// A failure whose text the operator sees.
struct SettingsFailure {
    std::string text;
};

std::string WithoutLeadingSpaces(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

// What the operator's controls keep, whatever the file said.
void LimitRange(MainWindow& w) {
    w.MonitorMin = std::clamp(w.MonitorMin, 1, 254);
    w.MonitorMax = std::max(w.MonitorMax, w.MonitorMin);
    w.MonitorMax = std::min(w.MonitorMax, LastOfRange(w.MonitorMin));
    w.MonitorMax = std::min(w.MonitorMax, 254);
}

void ReadLine(MainWindow& w, const std::string& line) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) return;
    const std::string key = line.substr(0, colon + 1);
    const std::string value = line.substr(colon + 1);
    if (SameText(key, "Update Interval:")) {
        const int interval = TextValue(value);
        if (std::find(kReadingIntervals.begin(), kReadingIntervals.end(), interval) !=
            kReadingIntervals.end()) {
            w.UpdateInt = interval;
        }
    } else if (SameText(key, "Monitor Min:")) {
        w.MonitorMin = std::clamp(TextValue(value), 1, 254);
    } else if (SameText(key, "Monitor Max:")) {
        w.MonitorMax = TextValue(value);
    } else if (SameText(key, "Comm Port:")) {
        // Trailing spaces belong to the name.
        std::string port = WithoutLeadingSpaces(value);
        if (port.size() > 2) w.CommPort = std::move(port);
    } else if (SameText(key, "Time Stamps:")) {
        std::string zone = WithoutLeadingSpaces(value);
        zone.erase(zone.find_last_not_of(' ') + 1);
        w.TimeStampsStandard = SameText(zone, "Standard");
    } else if (SameText(key, "Output File Checkboxes:")) {
        // The digits start one character after the colon (the space the writer puts there).
        const std::string digits = colon + 2 <= line.size() ? line.substr(colon + 2) : "";
        const std::size_t count = std::min<std::size_t>(digits.size(), 10);
        for (std::size_t k = 0; k < count; ++k) {
            if (k >= w.OFcheckG.size()) throw std::out_of_range("only six output boxes");
            platform::SetTicked(w.OFcheckG[k], digits[k] == '1');
        }
    }
}

void ReadSettings(MainWindow& w, const std::string& path) {
    auto& files = w.Host.files;
    if (!files.Exists(path)) throw SettingsFailure{"Settings file not found"};
    std::unique_ptr<platform::TextStream> stream;
    try {
        stream = files.Read(path);
    } catch (...) {
        throw SettingsFailure{"Read stream exception"};
    }
    if (!stream) throw SettingsFailure{"Read stream exception"};

    std::string failure;
    try {
        // The keys stand within the first 15 lines; nothing after them is looked at.
        for (int step = 0; step < 15; ++step) {
            if (stream->AtEnd()) continue;
            const auto line = stream->ReadLine();
            if (line) ReadLine(w, *line);
        }
    } catch (...) {
        failure = "File read exception";
    }
    // Also after a failed read: the rest of the program relies on the limits.
    LimitRange(w);
    try {
        stream->Close();
    } catch (...) {
        if (failure.empty()) failure = "Read stream exception";
    }
    if (!failure.empty()) throw SettingsFailure{failure};
}

void WriteSettings(MainWindow& w, const std::string& path) {
    std::string digits;
    for (RoundRect* box : w.OFcheckG) {
        digits += platform::Ticked(box) ? "1" : "0";
    }
    const std::string& crlf = w.CRLF;
    const std::string text =
        "VIGSystem4 Settings File" + crlf + "Update Interval: " + std::to_string(w.UpdateInt) +
        crlf + "Monitor Min: " + std::to_string(w.MonitorMin) + crlf +
        "Monitor Max: " + std::to_string(w.MonitorMax) + crlf + "Comm Port: " + w.CommPort + crlf +
        "Output File Checkboxes: " + digits + crlf +
        // Only a lab that chose standard time gets the line, so other files stay as they were.
        (w.TimeStampsStandard ? "Time Stamps: Standard" + crlf : std::string()) + "End of File" +
        crlf;

    auto& files = w.Host.files;
    const std::string temporary = path + ".new";
    std::string failure;
    std::unique_ptr<platform::TextStream> stream;
    try {
        stream = files.Create(temporary);
    } catch (...) {
        failure = "Write stream exception";
    }
    if (failure.empty() && !stream) failure = "Write buffer";
    if (stream) {
        try {
            const std::size_t done = stream->Write(text);
            // On the disk before it replaces the old file: a power cut right after the rename
            // must find the new content, not an empty file.
            if (stream->LastError() != 0 || done != text.size() || !stream->Sync()) {
                failure = "File write error";
            }
        } catch (...) {
            failure = "File write exception";
        }
        try {
            if (!stream->Close() && failure.empty()) failure = "Write stream exception";
        } catch (...) {
            if (failure.empty()) failure = "Write stream exception";
        }
    }
    // Only a complete file takes the place of the old one, and the folder then records the
    // change on the disk.
    if (failure.empty() && !files.Rename(temporary, path)) failure = "Write stream exception";
    if (failure.empty() && !files.SyncFolder(path.substr(0, path.rfind('/')))) {
        failure = "Write stream exception";
    }
    if (!failure.empty()) {
        try {
            files.Remove(temporary);
        } catch (...) {
        }
        throw SettingsFailure{failure};
    }
}

}  // namespace

void MainWindow::ReadWriteSettingFile(bool write) {
    try {
        const auto path = Host.files.Resolve("VIGSystem4 Settings.txt");
        if (!path) throw SettingsFailure{"Unable to access settings file"};
        if (write) {
            WriteSettings(*this, *path);
            // Only a file that was written settles the changes; after a failure the next
            // occasion (leaving the Preferences screen, the quit) tries again.
            SaveChanges = false;
        } else {
            ReadSettings(*this, *path);
        }
        ClearFault("Prefs");
    } catch (const SettingsFailure& failure) {
        ReportFault("Prefs", "Prefs: " + failure.text);
        ErrorTextNext = failure.text;
    } catch (...) {
        ReportFault("Prefs", "Prefs: Write Data Exception");
    }
    if (!write) LimitRange(*this);
}

}  // namespace vig
