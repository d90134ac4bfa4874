#include "platform/qt/qt_serial.h"

#include <QCoreApplication>
#include <QDir>
#include <QSerialPortInfo>
#include <algorithm>
#include <string>
#include <utility>

namespace vig::qt {

namespace {

// Vendor id of the unit's USB-to-serial converter chip.
constexpr quint16 kConverterVendor = 0x10C4;

QSerialPort::BaudRate BaudFor(int code) {
    // The unit speaks 230400 baud; its code in the program's list of rates is 15.
    (void)code;
    return static_cast<QSerialPort::BaudRate>(230400);
}

QSerialPort::DataBits DataBitsFor(int code) {
    switch (code) {
        case 0:
            return QSerialPort::Data5;
        case 1:
            return QSerialPort::Data6;
        case 2:
            return QSerialPort::Data7;
        default:
            return QSerialPort::Data8;
    }
}

QSerialPort::Parity ParityFor(int code) {
    switch (code) {
        case 1:
            return QSerialPort::OddParity;
        case 2:
            return QSerialPort::EvenParity;
        default:
            return QSerialPort::NoParity;
    }
}

QSerialPort::StopBits StopBitsFor(int code) {
    switch (code) {
        case 1:
            return QSerialPort::OneAndHalfStop;
        case 2:
            return QSerialPort::TwoStop;
        default:
            return QSerialPort::OneStop;
    }
}

// The report names what went wrong by the port's error code alone. QSerialPort's own
// errorString() is built from errno, and when a read finds the far end gone (it returns 0, no
// error) errno still holds whatever an unrelated call left there, such as a data file's
// "No space left on device".
std::string ErrorText(QSerialPort::SerialPortError error) {
    switch (error) {
        case QSerialPort::ReadError:
            return "reading from the port failed (the device may have gone)";
        case QSerialPort::WriteError:
            return "writing to the port failed";
        case QSerialPort::ResourceError:
            return "the device is no longer available";
        default:
            return "error code " + std::to_string(static_cast<int>(error));
    }
}

}  // namespace

QtSerial::QtSerial(std::string program_folder) : program_folder_(std::move(program_folder)) {
    if (program_folder_.empty()) {
        program_folder_ = QCoreApplication::applicationDirPath().toStdString();
    }
    QObject::connect(&port_, &QSerialPort::errorOccurred, this,
                     [this](QSerialPort::SerialPortError e) { OnError(e); });
    SetLine(15, 3, 0, 0);
}

QtSerial::~QtSerial() {
    reporter_ = nullptr;
    if (port_.isOpen()) port_.close();
}

int QtSerial::PortCount() {
    entries_.clear();
    const QString folder = QString::fromStdString(program_folder_) + "/VIGSystem4 Ports";
    QDir dir(folder);
    if (dir.exists()) {
        // System entries too: a link whose pseudo-terminal has gone is still listed.
        QStringList names = dir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        std::vector<std::string> sorted;
        for (const QString& n : names) sorted.push_back(n.toStdString());
        std::sort(sorted.begin(), sorted.end());
        for (const std::string& n : sorted) {
            entries_.push_back({n, folder.toStdString() + "/" + n});
        }
    }
    int converters = 0;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        std::string name = info.portName().toStdString();
        // The converter's ports are known by its driver's names, whatever the system calls them.
        if (info.hasVendorIdentifier() && info.vendorIdentifier() == kConverterVendor) {
            ++converters;
            name =
                converters == 1 ? "SLAB_USBtoUART" : "SLAB_USBtoUART" + std::to_string(converters);
        }
        entries_.push_back({name, info.systemLocation().toStdString()});
    }
    return static_cast<int>(entries_.size());
}

const QtSerial::Entry& QtSerial::At(int index) const {
    if (index < 0 || index >= static_cast<int>(entries_.size())) {
        throw platform::PortIndexError("serial port index " + std::to_string(index) +
                                       " beyond the list");
    }
    return entries_[static_cast<std::size_t>(index)];
}

std::string QtSerial::PortName(int index) {
    return At(index).name;
}

void QtSerial::ChoosePort(int index) {
    const Entry& entry = At(index);
    port_.setPortName(QString::fromStdString(entry.location));
    chosen_ = entry.name;
}

void QtSerial::SetLine(int baud_code, int data_bits_code, int parity_code, int stop_bits_code) {
    port_.setBaudRate(BaudFor(baud_code));
    port_.setDataBits(DataBitsFor(data_bits_code));
    port_.setParity(ParityFor(parity_code));
    port_.setStopBits(StopBitsFor(stop_bits_code));
    port_.setFlowControl(QSerialPort::NoFlowControl);
}

bool QtSerial::Open() {
    if (port_.isOpen()) port_.close();
    failed_ = false;
    held_.clear();
    if (port_.portName().isEmpty()) return false;
    if (!port_.open(QIODevice::ReadWrite)) return false;
    // Bytes that waited in the device are kept: answers are not paired with requests, every
    // frame names its own monitor and kind, and one sent to a copy of the program that was
    // killed still carries real crossings. The frame scan skips whatever is not a frame.
    port_.clearError();
    return true;
}

void QtSerial::Close() {
    if (port_.isOpen()) port_.close();
    failed_ = false;
    held_.clear();
}

void QtSerial::Write(const std::string& bytes) {
    if (!port_.isOpen() || failed_ || bytes.empty()) return;
    port_.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

std::string QtSerial::ReadAll() {
    if (failed_) {
        KeepBuffered();
        return std::exchange(held_, {});
    }
    if (!port_.isOpen()) return {};
    const QByteArray data = port_.readAll();
    return std::string(data.constData(), static_cast<std::size_t>(data.size()));
}

void QtSerial::KeepBuffered() {
    // Only what Qt has already buffered: read() of exactly that much never asks the dead device
    // for more.
    while (port_.isOpen() && port_.bytesAvailable() > 0) {
        const QByteArray data = port_.read(port_.bytesAvailable());
        if (data.isEmpty()) break;
        held_.append(data.constData(), static_cast<std::size_t>(data.size()));
    }
}

long QtSerial::BytesLeftToSend() {
    if (!port_.isOpen() || failed_) return 0;
    return static_cast<long>(port_.bytesToWrite());
}

void QtSerial::OnError(QSerialPort::SerialPortError error) {
    if (error != QSerialPort::ReadError && error != QSerialPort::WriteError &&
        error != QSerialPort::ResourceError) {
        return;
    }
    // A port whose far end went away stays "open" and repeats its error without end, so one
    // report is enough and the device is closed from the event loop, not inside its own signal.
    if (failed_ || !port_.isOpen()) return;
    failed_ = true;
    // The bytes Qt read before the error are kept for the program's next read; the close
    // would throw them away.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!failed_ || !port_.isOpen()) return;
            KeepBuffered();
            port_.close();
        },
        Qt::QueuedConnection);
    if (reporter_) reporter_("Serial port error: " + ErrorText(error) + " on " + chosen_);
}

}  // namespace vig::qt
