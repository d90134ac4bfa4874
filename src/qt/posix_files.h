// Files and folders beside the program, on the C library and POSIX calls (Qt only tells where
// the program is), so that the counts of bytes written and the syncs are exact.
#pragma once

#include <string>

#include "platform/files.h"

namespace vig::qt {

class PosixFiles : public platform::Files {
  public:
    // `program_folder` empty: the folder that holds the program.
    explicit PosixFiles(std::string program_folder = {});

    std::optional<std::string> Resolve(const std::string& relative_name) override;
    bool Exists(const std::string& path) override;
    bool IsFolder(const std::string& path) override;
    bool CreateFolder(const std::string& path) override;
    std::unique_ptr<platform::TextStream> Create(const std::string& path) override;
    std::unique_ptr<platform::TextStream> Append(const std::string& path) override;
    std::unique_ptr<platform::TextStream> Read(const std::string& path) override;
    int OpenError() const override { return open_error_; }
    bool Rename(const std::string& from, const std::string& to) override;
    bool Remove(const std::string& path) override;
    std::optional<Tail> ReadTail(const std::string& path, std::size_t max_bytes) override;
    bool Truncate(const std::string& path, std::uint64_t size) override;
    bool SyncFolder(const std::string& path) override;

    const std::string& ProgramFolder() const { return program_folder_; }

  private:
    std::string program_folder_;
    int open_error_ = 0;
};

}  // namespace vig::qt
