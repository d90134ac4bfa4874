// Narrow interface to the serial ports: the list of ports and the one port control of the window.
#pragma once

#include <stdexcept>
#include <string>

namespace vig::platform {

// Raised by PortName when the index lies beyond the list, which happens when the system's list
// shrank between reading its length and reading a name.
class PortIndexError : public std::out_of_range {
  public:
    using std::out_of_range::out_of_range;
};

class Serial {
  public:
    virtual ~Serial() = default;
    // The port list as it is now.
    virtual int PortCount() = 0;
    virtual std::string PortName(int index) = 0;  // may throw PortIndexError
    // The port control.
    virtual void ChoosePort(int index) = 0;  // may throw PortIndexError
    // Line-setting codes of the unit's port: bit-rate 15, data bits 3, parity 0, stop bits 0.
    virtual void SetLine(int baud_code, int data_bits_code, int parity_code,
                         int stop_bits_code) = 0;
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual void Write(const std::string& bytes) = 0;
    // Everything that has arrived, without waiting; empty when nothing has.
    virtual std::string ReadAll() = 0;
    virtual long BytesLeftToSend() = 0;
    // True once the far end of the open port went away (a pulled plug): nothing more arrives or
    // leaves until the port is closed and opened again, but ReadAll still hands out what arrived
    // before. Ports that cannot tell never fail.
    virtual bool Failed() { return false; }
};

}  // namespace vig::platform
