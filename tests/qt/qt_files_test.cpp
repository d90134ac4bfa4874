// The files layer on a real folder: streams that create, append and read, line ends of every
// kind, renames that replace, and error codes where the disk says no.
#include "platform/qt/qt_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "qt/qt_app.h"

namespace vig {
namespace {

namespace fs = std::filesystem;

struct TempFolder {
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "vig_files_XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path, ec);
    }
    std::string path;
};

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(QtFiles, ResolvesBesideTheProgramFolder) {
    qt_test::App();
    qt::QtFiles beside_program;
    EXPECT_EQ(beside_program.Resolve("VIGSystem4 Log.txt"),
              QCoreApplication::applicationDirPath().toStdString() + "/VIGSystem4 Log.txt");
    qt::QtFiles files("/some/where");
    EXPECT_EQ(files.Resolve("VIGSystem4 Data"), "/some/where/VIGSystem4 Data");
}

TEST(QtFiles, CreateAppendReadRenameRemove) {
    TempFolder tmp;
    qt::QtFiles files(tmp.path);
    const std::string a = *files.Resolve("a.txt");
    const std::string b = *files.Resolve("b.txt");

    auto out = files.Create(a);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->Write("one\r\ntwo\nthree\rfour"), 19u);
    out->Close();
    EXPECT_EQ(out->LastError(), 0);
    auto more = files.Append(a);
    ASSERT_TRUE(more);
    EXPECT_EQ(more->Write("\r\n\r\nlast"), 8u);
    more->Close();

    // CR LF, LF and CR all end a line; an empty line is a line.
    auto in = files.Read(a);
    ASSERT_TRUE(in);
    std::vector<std::string> lines;
    while (!in->AtEnd()) lines.push_back(in->ReadLine().value_or("<none>"));
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "four", "", "last"}));
    EXPECT_EQ(in->ReadLine(), std::nullopt);
    EXPECT_EQ(in->LastError(), 0);
    in->Close();

    // Create replaces what was there; Append creates what was not.
    auto again = files.Create(a);
    again->Write("new");
    again->Close();
    EXPECT_EQ(Slurp(a), "new");
    auto fresh = files.Append(b);
    ASSERT_TRUE(fresh);
    fresh->Write("b");
    fresh->Close();
    EXPECT_EQ(Slurp(b), "b");

    // Rename replaces its target.
    EXPECT_TRUE(files.Rename(b, a));
    EXPECT_EQ(Slurp(a), "b");
    EXPECT_FALSE(files.Exists(b));
    EXPECT_FALSE(files.Rename(b, a));
    EXPECT_TRUE(files.Remove(a));
    EXPECT_FALSE(files.Exists(a));
    EXPECT_FALSE(files.Remove(a));
    EXPECT_EQ(files.Read(a), nullptr);
}

TEST(QtFiles, FoldersAndFailures) {
    TempFolder tmp;
    qt::QtFiles files(tmp.path);
    const std::string data = *files.Resolve("VIGSystem4 Data");
    EXPECT_FALSE(files.Exists(data));
    EXPECT_TRUE(files.CreateFolder(data));
    EXPECT_TRUE(files.IsFolder(data));
    EXPECT_TRUE(files.CreateFolder(data));  // already there is fine
    EXPECT_EQ(files.Read(data), nullptr);   // a folder is no text

    // A plain file in the way of a folder.
    const std::string blocker = *files.Resolve("blocker");
    files.Create(blocker)->Close();
    EXPECT_FALSE(files.IsFolder(blocker));
    EXPECT_FALSE(files.CreateFolder(blocker));
    EXPECT_FALSE(files.CreateFolder(blocker + "/sub"));
    EXPECT_EQ(files.Create(blocker + "/x.txt"), nullptr);
    EXPECT_EQ(files.Append(blocker + "/x.txt"), nullptr);

    // A full disk: nothing reaches the file and the stream says why.
    if (access("/dev/full", W_OK) == 0) {
        auto full = files.Append("/dev/full");
        ASSERT_TRUE(full);
        EXPECT_EQ(full->Write("a line\r\n"), 0u);
        EXPECT_EQ(full->LastError(), ENOSPC);
        full->Close();
    }

    // A folder the program may not write into (permissions mean nothing to root).
    if (geteuid() != 0) {
        const std::string locked = *files.Resolve("locked");
        ASSERT_TRUE(files.CreateFolder(locked));
        chmod(locked.c_str(), 0555);
        EXPECT_EQ(files.Create(locked + "/f.txt"), nullptr);
        EXPECT_EQ(files.Append(locked + "/f.txt"), nullptr);
        EXPECT_FALSE(files.CreateFolder(locked + "/sub"));
    }
}

}  // namespace
}  // namespace vig
