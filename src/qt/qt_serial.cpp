#include "qt/qt_serial.h"

#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QSerialPortInfo>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace vig::qt {

namespace {

// Vendor id of the unit's USB-to-serial converter chip.
constexpr quint16 kConverterVendor = 0x10C4;

QSerialPort::DataBits DataBitsOf(int bits) {
    switch (bits) {
        case 5:
            return QSerialPort::Data5;
        case 6:
            return QSerialPort::Data6;
        case 7:
            return QSerialPort::Data7;
        default:
            return QSerialPort::Data8;
    }
}

QSerialPort::Parity ParityOf(platform::Parity parity) {
    switch (parity) {
        case platform::Parity::Odd:
            return QSerialPort::OddParity;
        case platform::Parity::Even:
            return QSerialPort::EvenParity;
        default:
            return QSerialPort::NoParity;
    }
}

QSerialPort::StopBits StopBitsOf(platform::StopBits stop_bits) {
    switch (stop_bits) {
        case platform::StopBits::OneAndHalf:
            return QSerialPort::OneAndHalfStop;
        case platform::StopBits::Two:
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
    SetLine(platform::kUnitLine);
    relist_.setInterval(2000);
    QObject::connect(&relist_, &QTimer::timeout, this, [this] {
        TakeListing(false);
        StartListing();
    });
    StartListing();
    relist_.start();
}

QtSerial::~QtSerial() {
    reporter_ = nullptr;
    if (port_.isOpen()) port_.close();
    if (listing_.valid()) listing_.wait();
}

void QtSerial::StartListing() {
    if (listing_.valid()) return;  // one list at a time
    try {
        listing_ = std::async(std::launch::async, ListSystemPorts);
    } catch (const std::system_error&) {
        // No thread to be had: the last list stands, and the next search tries again.
    }
}

std::vector<QtSerial::Entry> QtSerial::ListSystemPorts() {
    std::vector<SystemPort> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        ports.push_back(
            {info.portName().toStdString(), info.systemLocation().toStdString(),
             info.hasVendorIdentifier() && info.vendorIdentifier() == kConverterVendor});
    }
    return ArrangeSystemPorts(ports, "/dev/serial/by-id");
}

std::vector<QtSerial::Entry> QtSerial::ArrangeSystemPorts(const std::vector<SystemPort>& ports,
                                                          const std::string& by_id_folder) {
    namespace fs = std::filesystem;
    std::vector<fs::path> links;
    std::error_code ec;
    for (fs::directory_iterator it(by_id_folder, ec), end; !ec && it != end; it.increment(ec)) {
        links.push_back(it->path());
    }
    std::sort(links.begin(), links.end());

    struct Converter {
        bool linked;
        Entry entry;
    };
    std::vector<Converter> converters;
    std::vector<Entry> others;
    for (const SystemPort& port : ports) {
        if (!port.converter) {
            others.push_back({port.name, port.location});
            continue;
        }
        // The driver names its ports after itself: the program shows them as the unit's.
        Converter converter{false, {"SLAB_USBtoUART", port.location}};
        for (const fs::path& link : links) {
            std::error_code same_ec;
            if (fs::equivalent(link, port.location, same_ec) && !same_ec) {
                converter = {true, {"SLAB_USBtoUART", link.string()}};
                break;
            }
        }
        converters.push_back(std::move(converter));
    }
    std::stable_sort(converters.begin(), converters.end(),
                     [](const Converter& a, const Converter& b) {
                         if (a.linked != b.linked) return a.linked;
                         return a.entry.location < b.entry.location;
                     });
    std::vector<Entry> listed;
    listed.reserve(converters.size() + others.size());
    for (Converter& c : converters) listed.push_back(std::move(c.entry));
    listed.insert(listed.end(), others.begin(), others.end());
    return listed;
}

void QtSerial::TakeListing(bool wait) {
    if (!listing_.valid()) return;
    if (!wait && listing_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    try {
        system_ports_ = listing_.get();
        listed_ = true;
    } catch (...) {
        listing_ = {};  // no list this time: the last one stands
    }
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
    TakeListing(!listed_);
    StartListing();
    entries_.insert(entries_.end(), system_ports_.begin(), system_ports_.end());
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

std::string QtSerial::PortDevice(int index) {
    return At(index).location;
}

void QtSerial::ChoosePort(int index) {
    const Entry& entry = At(index);
    port_.setPortName(QString::fromStdString(entry.location));
    chosen_ = entry.name;
}

void QtSerial::SetLine(const platform::LineSettings& line) {
    port_.setBaudRate(line.baud);
    port_.setDataBits(DataBitsOf(line.data_bits));
    port_.setParity(ParityOf(line.parity));
    port_.setStopBits(StopBitsOf(line.stop_bits));
    port_.setFlowControl(QSerialPort::NoFlowControl);
}

bool QtSerial::Open() {
    if (port_.isOpen()) port_.close();
    failed_ = false;
    held_.clear();
    if (port_.portName().isEmpty()) return false;
    if (!port_.open(QIODevice::ReadWrite)) return false;
    relist_.stop();
    // Bytes that waited in the device are kept: answers are not paired with requests, every
    // frame names its own monitor and kind, and one sent to a copy of the program that was
    // killed still carries real crossings. The frame scan skips whatever is not a frame.
    port_.clearError();
    // The program reads once a tick (ReadAll), straight from the terminal. Qt's own reader would
    // wake the program for every small chunk the device delivers, hundreds of times a second at
    // full line load, only to fill a buffer that the tick empties anyway. Where it cannot be
    // found (another Qt), it stays on and ReadAll takes what it buffered first.
    for (QSocketNotifier* notifier : port_.findChildren<QSocketNotifier*>()) {
        if (notifier->type() == QSocketNotifier::Read) notifier->setEnabled(false);
    }
    return true;
}

void QtSerial::Close() {
    if (port_.isOpen()) port_.close();
    relist_.start();
    failed_ = false;
    held_.clear();
}

void QtSerial::Write(const std::string& bytes) {
    if (!port_.isOpen() || failed_ || bytes.empty()) return;
    port_.write(bytes.data(), static_cast<qint64>(bytes.size()));
    // A request is a few bytes: handed to the terminal now, it needs no later wake-up of the
    // event loop to go out.
    port_.flush();
}

std::string QtSerial::ReadAll() {
    if (!failed_ && port_.isOpen()) TakeArrived();
    return std::exchange(held_, {});
}

void QtSerial::TakeArrived() {
    // What Qt has already buffered (only where its reader is still on): read() of exactly that
    // much never asks the device for more.
    while (port_.bytesAvailable() > 0) {
        const QByteArray data = port_.read(port_.bytesAvailable());
        if (data.isEmpty()) break;
        held_.append(data.constData(), static_cast<std::size_t>(data.size()));
    }
    const int fd = static_cast<int>(port_.handle());
    if (fd < 0) return;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            held_.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        // With the unit's line settings (no minimum, no timeout) a read of a quiet line gives 0,
        // as a hung-up one does; only the hang-up shows in poll. A hang-up is the far end gone
        // (a pulled plug, a simulator stopped), an error the device itself. What was read before
        // is handed out with the failure.
        if (n == 0) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0) return;
        }
        OnError(n == 0 ? QSerialPort::ResourceError : QSerialPort::ReadError);
        return;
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
    relist_.start();
    // The bytes already read are kept for the program's next read; the close would throw them
    // away.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!failed_ || !port_.isOpen()) return;
            TakeArrived();
            port_.close();
        },
        Qt::QueuedConnection);
    if (reporter_) reporter_("Serial port error: " + ErrorText(error) + " on " + chosen_);
}

}  // namespace vig::qt
