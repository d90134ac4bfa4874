// The one QApplication of the Qt tests and a way to let its event loop run for a while.
#pragma once

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdlib>
#include <functional>

namespace vig::qt_test {

inline QApplication& App() {
    // Kept for the whole run and never destroyed: Qt's own globals go away after main.
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "vig_qt_tests";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Runs a real event loop for `ms` milliseconds, or until `done` says so (asked every 5 ms).
inline bool RunEventsFor(int ms, const std::function<bool()>& done = nullptr) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done && done()) loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return done ? done() : true;
}

}  // namespace vig::qt_test
