// The files layer on a real folder: streams that create, append and read, line ends of every
// kind, renames that replace, and error codes where the disk says no.
#include "qt/posix_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "qt/qt_app.h"
#include "support/fake_platform.h"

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

TEST(PosixFiles, ResolvesBesideTheProgramFolder) {
    qt_test::App();
    qt::PosixFiles beside_program;
    EXPECT_EQ(beside_program.Resolve("VIGSystem4 Log.txt"),
              QCoreApplication::applicationDirPath().toStdString() + "/VIGSystem4 Log.txt");
    qt::PosixFiles files("/some/where");
    EXPECT_EQ(files.Resolve("VIGSystem4 Data"), "/some/where/VIGSystem4 Data");
}

TEST(PosixFiles, CreateAppendReadRenameRemove) {
    TempFolder tmp;
    qt::PosixFiles files(tmp.path);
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

TEST(PosixFiles, FoldersAndFailures) {
    TempFolder tmp;
    qt::PosixFiles files(tmp.path);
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

TEST(PosixFiles, TailCutAndSync) {
    TempFolder tmp;
    qt::PosixFiles files(tmp.path);
    const std::string a = *files.Resolve("Monitor1.txt");
    EXPECT_EQ(files.ReadTail(a, 10), std::nullopt);         // absent
    EXPECT_EQ(files.ReadTail(tmp.path, 10), std::nullopt);  // a folder
    auto out = files.Append(a);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->Write("one\r\ntwo\r\nthr"), 13u);
    EXPECT_TRUE(out->Sync());
    EXPECT_TRUE(out->Close());
    EXPECT_TRUE(out->Close());  // closing twice is harmless
    EXPECT_EQ(out->LastError(), 0);
    const struct {
        std::size_t max;
        const char* bytes;
    } tails[] = {{0, ""}, {4, "\nthr"}, {13, "one\r\ntwo\r\nthr"}, {100, "one\r\ntwo\r\nthr"}};
    for (const auto& t : tails) {
        const auto tail = files.ReadTail(a, t.max);
        ASSERT_TRUE(tail) << t.max;
        EXPECT_EQ(tail->size, 13u);
        EXPECT_EQ(tail->bytes, t.bytes);
    }
    EXPECT_TRUE(files.Truncate(a, 10));
    EXPECT_EQ(Slurp(a), "one\r\ntwo\r\n");
    EXPECT_FALSE(files.Truncate(*files.Resolve("absent.txt"), 0));

    EXPECT_TRUE(files.SyncFolder(tmp.path));
    EXPECT_FALSE(files.SyncFolder(a));  // not a folder
    EXPECT_FALSE(files.SyncFolder(*files.Resolve("absent")));
    auto in = files.Read(a);
    ASSERT_TRUE(in);
    EXPECT_TRUE(in->Sync());  // nothing of a reading stream to put on the disk
    EXPECT_TRUE(in->Close());
}

// The next run after a stop part-way through a line, on a real disk.
TEST(PosixFiles, DataFileLeftPartWayIsRepairedOnTheDisk) {
    TempFolder tmp;
    qt::PosixFiles files(tmp.path);
    const std::string folder = *files.Resolve("VIGSystem4 Data");
    ASSERT_TRUE(files.CreateFolder(folder));
    const std::string path = folder + "/Monitor1.txt";
    const std::string whole = "1\tearlier line\r\n";
    files.Create(path)->Write(whole + "2\tcut sh");

    fake::FakeControls controls;
    fake::FakeSerial serial;
    fake::FakeClock clock;
    auto w = MakeMainWindow({controls, serial, files, clock});
    w->Event_Open();
    w->Model().LatestReading().index = 1;
    w->Model().LatestReading().date = "5 Mar 10";
    w->Model().LatestReading().time = "07:04:09";
    w->Model().BeginSavingPass();
    w->Model().SaveMonitorData();

    const std::string text = Slurp(path);
    ASSERT_GT(text.size(), whole.size());
    EXPECT_EQ(text.substr(0, whole.size()), whole);
    EXPECT_EQ(text.substr(whole.size(), 2), "1\t");  // the new reading follows the whole line
    EXPECT_TRUE(text.ends_with("\r\n"));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    EXPECT_EQ(Slurp(path + ".partial"), "2\tcut sh\r\n");
}

}  // namespace
}  // namespace vig
