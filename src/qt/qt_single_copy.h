// One running copy of the program per folder. Two copies beside the same data files would both
// append readings to them, the second with a port it cannot open: the second copy must end
// before it touches any file.
#pragma once

#include <QLockFile>
#include <QString>
#include <string>

namespace vig::qt {

class SingleCopy {
  public:
    // The lock file "VIGSystem4.lock" in `folder` (the folder that holds the program).
    explicit SingleCopy(const QString& folder);

    // False only when another running copy holds the lock. A lock left by a copy that is no
    // longer running is taken over; a lock that cannot be made at all (a read-only folder)
    // lets the program run, since then it could not write anything either.
    bool Acquire();
    // Why this copy may not run, for the operator.
    std::string Refusal() const;
    // Why the lock could not be made, when Acquire let the program run without it; empty if
    // the lock is held.
    std::string Warning() const;

  private:
    QLockFile lock_;
};

// Shows a message to the operator: a dialog when there is a display, and on stderr always.
void TellOperator(const std::string& message);

}  // namespace vig::qt
