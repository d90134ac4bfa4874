// The date, time and number of the latest reading on the window.
#include <string>

#include "core/main_window.h"

namespace vig {

void MainWindow::ShowReadingInfo() {
    // The date-and-time text is "date,time,"; the data files take the two fields apart.
    const std::string text = Seconds2String(ReadingTime);
    const auto first = text.find(',');
    ReadingStringDate = text.substr(0, first);
    ReadingStringTime.clear();
    if (first != std::string::npos) {
        const auto second = text.find(',', first + 1);
        ReadingStringTime = text.substr(
            first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    }
    const std::string index = std::to_string(ReadingIndex);
    if (DateofReading->Text() != ReadingStringDate) DateofReading->SetText(ReadingStringDate);
    if (TimeofReading->Text() != ReadingStringTime) TimeofReading->SetText(ReadingStringTime);
    if (IndexText->Text() != index) IndexText->SetText(index);
}

}  // namespace vig
