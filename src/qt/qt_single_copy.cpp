#include "qt/qt_single_copy.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <cstdio>

namespace vig::qt {

SingleCopy::SingleCopy(const QString& folder) : lock_(folder + "/VIGSystem4.lock") {
    // The program holds the lock for weeks: only a lock whose process is gone is stale, never
    // one that is merely old.
    lock_.setStaleLockTime(0);
}

bool SingleCopy::Acquire() {
    return lock_.tryLock(0) || lock_.error() != QLockFile::LockFailedError;
}

std::string SingleCopy::Refusal() const {
    qint64 pid = 0;
    QString host, app;
    std::string owner;
    if (lock_.getLockInfo(&pid, &host, &app)) owner = " (process " + std::to_string(pid) + ")";
    return "VIGSystem4 is already running in this folder" + owner +
           ". Only one copy may record into its data files; this copy ends without "
           "touching any file.";
}

std::string SingleCopy::Warning() const {
    if (lock_.isLocked()) return {};
    return "VIGSystem4 could not make its lock file " + lock_.fileName().toStdString() +
           "; it runs, but cannot tell whether another copy runs in this folder.";
}

void TellOperator(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    // Without a display (the offscreen platform of tests and services) nobody would see a
    // dialog, and it would wait for ever.
    // Nor without a window at all (--headless runs on a core application).
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return;
    const QString platform = QGuiApplication::platformName();
    if (platform == "offscreen" || platform == "minimal") return;
    QMessageBox::critical(nullptr, "VIGSystem4", QString::fromStdString(message));
}

}  // namespace vig::qt
