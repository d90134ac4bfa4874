// Which of Qt's messages the programs keep off stderr: the two known harmless notes, and nothing
// else, however close.
#include "app/qt_messages.h"

#include <gtest/gtest.h>

namespace vig {
namespace {

TEST(QtMessages, OnlyTheKnownHarmlessWarningsAreDropped) {
    struct Case {
        QtMsgType type;
        const char* text;
        bool dropped;
    };
    const Case cases[] = {
        {QtWarningMsg, "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-lab'",
         true},
        {QtWarningMsg, "This plugin does not support propagateSizeHints()", true},
        // Something to act on: the folder Qt was given is not fit for it.
        {QtWarningMsg,
         "QStandardPaths: wrong permissions on runtime directory /run/user/1000, 0755 instead of "
         "0700",
         false},
        {QtWarningMsg, "QStandardPaths: runtime directory '/x' is not owned by UID 0", false},
        {QtWarningMsg, "This plugin does not support raise()", false},
        {QtCriticalMsg, "This plugin does not support propagateSizeHints()", false},
        {QtFatalMsg, "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/x'", false},
        {QtWarningMsg, "qt.qpa.xcb: could not connect to display", false},
        {QtWarningMsg, "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(app::IsHarmlessQtMessage(c.type, c.text), c.dropped) << c.text;
    }
}

}  // namespace
}  // namespace vig
