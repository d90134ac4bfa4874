#include "qt/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace vig::qt {

namespace {

// Writing streams work on the descriptor, so that the count of bytes that reached the file is
// exact; reading streams use the C library's buffering.
class FileStream : public platform::TextStream {
  public:
    explicit FileStream(int fd) : fd_(fd) {}
    explicit FileStream(std::FILE* file) : file_(file) {}
    ~FileStream() override { Close(); }

    std::size_t Write(std::string_view text) override {
        if (fd_ < 0) {
            Fail(EBADF);
            return 0;
        }
        if (!Reserve(text.size())) return 0;
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                Fail(n < 0 ? errno : EIO);
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        return done;
    }

    std::optional<std::string> ReadLine() override {
        if (!file_) return std::nullopt;
        std::string line;
        int ch = std::getc(file_);
        if (ch == EOF) {
            if (std::ferror(file_)) Fail(EIO);
            return std::nullopt;
        }
        while (ch != EOF && ch != '\n' && ch != '\r') {
            line += static_cast<char>(ch);
            ch = std::getc(file_);
        }
        if (ch == '\r') {
            const int next = std::getc(file_);
            if (next != '\n' && next != EOF) std::ungetc(next, file_);
        }
        if (ch == EOF && std::ferror(file_)) Fail(EIO);
        return line;
    }

    bool AtEnd() override {
        if (!file_) return true;
        const int ch = std::getc(file_);
        if (ch == EOF) return true;
        std::ungetc(ch, file_);
        return false;
    }

    int LastError() override { return error_; }

    bool Sync() override {
        if (fd_ < 0) return file_ != nullptr;  // a reading stream has nothing to put on the disk
        int r;
        do {
            r = ::fdatasync(fd_);
        } while (r != 0 && errno == EINTR);
        if (r == 0) return true;
        Fail(errno);
        return false;
    }

    bool Close() override {
        bool ok = true;
        if (fd_ >= 0) {
            // Linux releases the descriptor even when close is interrupted; EINTR is no error.
            if (::close(fd_) != 0 && errno != EINTR) {
                Fail(errno);
                ok = false;
            }
            fd_ = -1;
        }
        if (file_) {
            std::fclose(file_);
            file_ = nullptr;
        }
        return ok;
    }

  private:
    // Takes the room for the whole text on the disk first, so that a full disk or a reached
    // quota refuses the write whole rather than letting it stop part-way through a reading.
    // Where the file system cannot reserve, the write goes ahead and may stop part-way.
    bool Reserve(std::size_t bytes) {
        struct stat st {};
        if (bytes == 0 || ::fstat(fd_, &st) != 0) return true;
        int r;
        do {
            r = ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, st.st_size, static_cast<off_t>(bytes));
        } while (r != 0 && errno == EINTR);
        if (r == 0 || (errno != ENOSPC && errno != EDQUOT)) return true;
        Fail(errno);
        return false;
    }

    void Fail(int code) {
        if (error_ == 0) error_ = code != 0 ? code : EIO;
    }

    int fd_ = -1;
    std::FILE* file_ = nullptr;
    int error_ = 0;
};

std::unique_ptr<platform::TextStream> OpenForWriting(const std::string& path, int flags,
                                                     int& error) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0666);
    } while (fd < 0 && errno == EINTR);
    error = fd < 0 ? errno : 0;
    if (fd < 0) return nullptr;
    return std::make_unique<FileStream>(fd);
}

}  // namespace

PosixFiles::PosixFiles(std::string program_folder) : program_folder_(std::move(program_folder)) {
    if (program_folder_.empty()) {
        program_folder_ = QCoreApplication::applicationDirPath().toStdString();
    }
}

std::optional<std::string> PosixFiles::Resolve(const std::string& relative_name) {
    if (program_folder_.empty()) return std::nullopt;
    return program_folder_ + "/" + relative_name;
}

bool PosixFiles::Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool PosixFiles::IsFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PosixFiles::CreateFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) == 0) return true;
    return errno == EEXIST && IsFolder(path);
}

std::unique_ptr<platform::TextStream> PosixFiles::Create(const std::string& path) {
    return OpenForWriting(path, O_TRUNC, open_error_);
}

std::unique_ptr<platform::TextStream> PosixFiles::Append(const std::string& path) {
    return OpenForWriting(path, O_APPEND, open_error_);
}

std::unique_ptr<platform::TextStream> PosixFiles::Read(const std::string& path) {
    if (IsFolder(path)) {
        open_error_ = EISDIR;
        return nullptr;
    }
    std::FILE* f = std::fopen(path.c_str(), "rbe");
    open_error_ = f ? 0 : errno;
    if (!f) return nullptr;
    return std::make_unique<FileStream>(f);
}

bool PosixFiles::Rename(const std::string& from, const std::string& to) {
    // rename() replaces the target in one step, so a reader sees the old file or the new one.
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool PosixFiles::Remove(const std::string& path) {
    return std::remove(path.c_str()) == 0;
}

std::optional<platform::Files::Tail> PosixFiles::ReadTail(const std::string& path,
                                                          std::size_t max_bytes) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::nullopt;
    std::optional<Tail> tail;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        Tail t;
        t.size = static_cast<std::uint64_t>(st.st_size);
        const std::uint64_t want = std::min<std::uint64_t>(t.size, max_bytes);
        t.bytes.resize(static_cast<std::size_t>(want));
        const auto from = static_cast<off_t>(t.size - want);
        std::size_t got = 0;
        bool failed = false;
        while (got < t.bytes.size()) {
            const ssize_t n = ::pread(fd, t.bytes.data() + got, t.bytes.size() - got,
                                      from + static_cast<off_t>(got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                failed = true;  // an error, or the file shrank under us
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        if (!failed) tail = std::move(t);
    }
    ::close(fd);
    return tail;
}

bool PosixFiles::Truncate(const std::string& path, std::uint64_t size) {
    int r;
    do {
        r = ::truncate(path.c_str(), static_cast<off_t>(size));
    } while (r != 0 && errno == EINTR);
    return r == 0;
}

bool PosixFiles::SyncFolder(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    int r;
    do {
        r = ::fsync(fd);
    } while (r != 0 && errno == EINTR);
    ::close(fd);
    return r == 0;
}

}  // namespace vig::qt
