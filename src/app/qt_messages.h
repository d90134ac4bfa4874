// Qt's messages that tell the user of these programs nothing to act on, kept off stderr; every
// other message of Qt goes out as before.
#pragma once

#include <QString>
#include <QtGlobal>

namespace vig::app {

// The known harmless ones: Qt making a runtime folder of its own when XDG_RUNTIME_DIR is not set
// (a session without a login: a service, ssh, a virtual display), and the offscreen platform
// saying that it has no window manager to pass a window's size hints to (--headless).
bool IsHarmlessQtMessage(QtMsgType type, const QString& text);

// Installs the handler that drops those; to be called before the application is made.
void DropHarmlessQtMessages();

}  // namespace vig::app
