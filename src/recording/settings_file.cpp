// The settings file.
#include "core/main_window.h"

namespace vig {

void MainWindow::ReadWriteSettingFile(bool) {}

}  // namespace vig
