#include "app/qt_messages.h"

namespace vig::app {

namespace {

QtMessageHandler g_next = nullptr;

void Filter(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (IsHarmlessQtMessage(type, text)) return;
    if (g_next != nullptr) g_next(type, context, text);
}

}  // namespace

bool IsHarmlessQtMessage(QtMsgType type, const QString& text) {
    if (type != QtWarningMsg) return false;
    return text.startsWith("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to ") ||
           text == "This plugin does not support propagateSizeHints()";
}

void DropHarmlessQtMessages() {
    // Qt hands back its own default handler when none was installed before.
    const QtMessageHandler previous = qInstallMessageHandler(Filter);
    if (previous != Filter) g_next = previous;
}

}  // namespace vig::app
