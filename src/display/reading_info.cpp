// The date, time and number of the latest reading on the window.
#include <string>

#include "core/main_window.h"

namespace vig {

void MainWindow::ShowReadingInfo() {
    const std::string index = std::to_string(ReadingIndex);
    if (DateofReading->Text() != ReadingStringDate) DateofReading->SetText(ReadingStringDate);
    if (TimeofReading->Text() != ReadingStringTime) TimeofReading->SetText(ReadingStringTime);
    if (IndexText->Text() != index) IndexText->SetText(index);
}

}  // namespace vig
