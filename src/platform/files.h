// Narrow interface to files and folders. Paths are plain text; a "reference" is a path that the
// platform could resolve. Text streams report failures through LastError or by raising FileError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vig::platform {

class FileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class TextStream {
  public:
    virtual ~TextStream() = default;
    // Returns how many bytes of `text` reached the file: all of them on success, fewer when the
    // write failed part way (LastError then tells why). Data files rely on the count so that a
    // retry after a partial write never repeats what already got there. A write that raises
    // FileError must have written nothing. Where the file system can reserve room, a write that
    // does not fit in what is left of the disk writes nothing at all.
    virtual std::size_t Write(std::string_view text) = 0;
    // The next line without its line end (CR LF, LF or CR); nullopt at the end.
    virtual std::optional<std::string> ReadLine() = 0;
    virtual bool AtEnd() = 0;
    // 0 when every operation so far succeeded.
    virtual int LastError() = 0;
    // Puts what was written on the disk (fdatasync), so that a power cut keeps it. False when the
    // disk reports an error (also in LastError); what was written may then be lost.
    virtual bool Sync() = 0;
    // False when closing reports an error (also in LastError): network and quota file systems
    // report failed writes only here, so what was written may not be in the file.
    virtual bool Close() = 0;
};

class Files {
  public:
    virtual ~Files() = default;
    // A reference to a name relative to the folder that holds the program; nullopt when the
    // platform gives none.
    virtual std::optional<std::string> Resolve(const std::string& relative_name) = 0;
    static std::string Child(const std::string& folder, const std::string& name) {
        return folder + "/" + name;
    }
    virtual bool Exists(const std::string& path) = 0;
    virtual bool IsFolder(const std::string& path) = 0;
    virtual bool CreateFolder(const std::string& path) = 0;
    // Streams: nullptr when none is obtained; any of them may also raise FileError.
    virtual std::unique_ptr<TextStream> Create(const std::string& path) = 0;  // replaces
    virtual std::unique_ptr<TextStream> Append(const std::string& path) = 0;  // creates
    virtual std::unique_ptr<TextStream> Read(const std::string& path) = 0;
    // Why the last Create, Append or Read gave no stream, as the system's error code (a read-only
    // file system, a folder that is a file now); 0 when it did give one or no reason is known.
    virtual int OpenError() const { return 0; }
    // Replaces `to` by `from` in one step (same folder).
    virtual bool Rename(const std::string& from, const std::string& to) = 0;
    virtual bool Remove(const std::string& path) = 0;

    // The end of a file: its size and its last bytes, at most `max_bytes` of them. nullopt when
    // it cannot be read (absent, not a plain file, not allowed).
    struct Tail {
        std::uint64_t size = 0;
        std::string bytes;
    };
    virtual std::optional<Tail> ReadTail(const std::string& path, std::size_t max_bytes) = 0;
    // Cuts the file to its first `size` bytes.
    virtual bool Truncate(const std::string& path, std::uint64_t size) = 0;
    // Puts the folder's entries on the disk, so that a file renamed into it survives a power cut.
    virtual bool SyncFolder(const std::string& path) = 0;
};

}  // namespace vig::platform
