// The serial ports on QSerialPort. The list holds first the entries of the folder
// "VIGSystem4 Ports" beside the program (links to pseudo-terminals, which QSerialPort never lists
// itself), then the system's ports, the converters of the unit's make first. Nothing here blocks.
// Received bytes stay in the terminal until the program's tick reads them, so that the device's
// small chunks do not each wake it.
#pragma once

#include <QObject>
#include <QSerialPort>
#include <QTimer>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "platform/serial.h"

namespace vig::qt {

class QtSerial : public QObject, public platform::Serial {
  public:
    // `program_folder` empty: the folder that holds the program.
    explicit QtSerial(std::string program_folder = {});
    ~QtSerial() override;

    // Receives one line per failure of an open port, for the fault log.
    void SetReporter(std::function<void(const std::string&)> reporter) override {
        reporter_ = std::move(reporter);
    }

    int PortCount() override;
    std::string PortName(int index) override;
    std::string PortDevice(int index) override;
    void ChoosePort(int index) override;
    void SetLine(const platform::LineSettings& line) override;
    bool Open() override;
    void Close() override;
    void Write(const std::string& bytes) override;
    std::string ReadAll() override;
    long BytesLeftToSend() override;
    bool Failed() override { return failed_; }

    bool IsOpen() const { return port_.isOpen(); }

    struct Entry {
        std::string name;      // the name the program sees
        std::string location;  // what QSerialPort opens, and the device the log names
    };
    struct SystemPort {
        std::string name;        // the system's name, such as ttyUSB0
        std::string location;    // its device, such as /dev/ttyUSB0
        bool converter = false;  // a USB-to-serial converter of the unit's make
    };
    // The system's ports as the program lists them. Every converter of the unit's make may be
    // the unit's, so all are offered under its driver's name (the search tries them in turn) and
    // come first, in a stable order: by the name of their link in `by_id_folder`
    // (/dev/serial/by-id, named after the converter and its serial number), which is also what
    // is opened; a converter without one follows, by its device. The other ports follow as the
    // system lists them.
    static std::vector<Entry> ArrangeSystemPorts(const std::vector<SystemPort>& ports,
                                                 const std::string& by_id_folder);

  private:
    void OnError(QSerialPort::SerialPortError error);
    // The system's ports are listed on a worker thread: listing them takes tens of milliseconds
    // (more on a slow machine), which a search inside the 40 ms tick cannot spare. While no port
    // is open the list is taken again every two seconds, so a search sees a unit plugged in a
    // moment ago; the very first search waits for the first list.
    void StartListing();
    static std::vector<Entry> ListSystemPorts();
    void TakeListing(bool wait);
    // Moves every byte that has arrived into held_; a far end found gone fails the port.
    void TakeArrived();
    const Entry& At(int index) const;

    std::string program_folder_;
    std::vector<Entry> entries_;
    std::vector<Entry> system_ports_;
    bool listed_ = false;
    std::future<std::vector<Entry>> listing_;
    QTimer relist_;
    std::string chosen_;  // the name of the chosen port, for reports
    QSerialPort port_;
    // After a read, write or resource error the port is dead until it is closed and reopened;
    // it stays quiet meanwhile so that the program's own silence rule finds it again.
    bool failed_ = false;
    // Bytes read from the port and not yet handed out: those read before its far end went away
    // are kept past the device's close until the program reads them.
    std::string held_;
    std::function<void(const std::string&)> reporter_;
};

}  // namespace vig::qt
