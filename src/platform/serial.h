// Narrow interface to the serial ports: the list of ports and the one port control of the window.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace vig::platform {

// Raised by PortName when the index lies beyond the list, which happens when the system's list
// shrank between reading its length and reading a name.
class PortIndexError : public std::out_of_range {
  public:
    using std::out_of_range::out_of_range;
};

// How the line of a port is set up.
enum class Parity { None, Odd, Even };
enum class StopBits { One, OneAndHalf, Two };
struct LineSettings {
    int baud;
    int data_bits;  // 5 to 8
    Parity parity;
    StopBits stop_bits;
    friend bool operator==(const LineSettings&, const LineSettings&) = default;
};
// The unit's line: 230400 baud, 8 data bits, no parity, one stop bit, no flow control.
inline constexpr LineSettings kUnitLine{230400, 8, Parity::None, StopBits::One};

class Serial {
  public:
    virtual ~Serial() = default;
    // The port list as it is now.
    virtual int PortCount() = 0;
    virtual std::string PortName(int index) = 0;  // may throw PortIndexError
    // The device that port `index` opens, as the operator finds it on the system (a name that
    // stays the same from one plug-in to the next where the system has one): several ports may
    // share a name, and this tells them apart. May throw PortIndexError.
    virtual std::string PortDevice(int index) { return PortName(index); }
    // The port control.
    virtual void ChoosePort(int index) = 0;  // may throw PortIndexError
    virtual void SetLine(const LineSettings& line) = 0;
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
    // Where the port reports a failure of its own, as one line for the fault log; null for
    // nowhere. Ports that cannot tell report nothing.
    // Taken by value so that the ports that keep it move it in; this default keeps nothing.
    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    virtual void SetReporter(std::function<void(const std::string&)> reporter) {
        static_cast<void>(reporter);
    }
};

}  // namespace vig::platform
