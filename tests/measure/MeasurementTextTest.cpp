/////////////////////////////////////////////////////////////////////////////
// Name:        tests/measure/MeasurementTextTest.cpp
// Purpose:     The measurement text file without a grid: text, reader, writer
/////////////////////////////////////////////////////////////////////////////

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "text/SafeFile.h"
#include "measure/MeasurementFile.h"

using namespace std::string_literals;

// ----------------------------------------------------------------------------
// building the text
// ----------------------------------------------------------------------------

TEST(MeasurementFileText, IsTenFieldsEachEndedBySemicolonPerCrLfLine)
{
    // The second row has empty fields and a high byte, which must pass unchanged.
    const std::vector<std::array<std::string_view, MEASUREMENT_COLUMNS>> rows = {
        {"N:1", "Time:12:00:00", "T1=1C", "T2=2C", "T3=3C", "T4=4C", "T5=5C", "T6=6C", "T7=7C", "T8=8C"},
        {"N:2", "", "T1=\xB0", "", "", "", "", "", "", "T8=9C"},
    };
    // Every field, empty ones included, is followed by ';' and every row ends with CRLF. With zero
    // rows the text is empty and the getter's value never appears.
    const std::string text = BuildMeasurementFileText(
        static_cast<int>(rows.size()), [&rows](int row, int col) { return rows[row][col]; });

    EXPECT_EQ(text, "N:1;Time:12:00:00;T1=1C;T2=2C;T3=3C;T4=4C;T5=5C;T6=6C;T7=7C;T8=8C;\r\n"
                    "N:2;;T1=\xB0;;;;;;;T8=9C;\r\n");
    EXPECT_EQ(BuildMeasurementFileText(0, [](int, int) { return std::string_view("x"); }), "");
}

// ----------------------------------------------------------------------------
// reading the text
// ----------------------------------------------------------------------------

namespace
{

using Field = std::tuple<int, int, std::string>; // row, column, text

// One reader input: `fields` lists the expected (row, column, text) reports in the order they are
// made, and `rows` is the expected return value.
struct ReadCase
{
    const char* name;
    std::string text;
    std::vector<Field> fields;
    int rows;
};

// One complete record line as the writer produces it.
const std::string LINE = "N:1;Time:12:00:00;T1=1C;T2=2C;T3=3C;T4=4C;T5=5C;T6=6C;T7=7C;T8=8C;\r\n";

// The fields LINE yields, placed at `row`.
std::vector<Field> LineFields(int row)
{
    return {{row, 0, "N:1"},   {row, 1, "Time:12:00:00"}, {row, 2, "T1=1C"}, {row, 3, "T2=2C"},
            {row, 4, "T3=3C"}, {row, 5, "T4=4C"},         {row, 6, "T5=5C"}, {row, 7, "T6=6C"},
            {row, 8, "T7=7C"}, {row, 9, "T8=8C"}};
}

std::vector<Field> Concat(std::vector<Field> a, const std::vector<Field>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The column comes from the field's key, not its position: N: is 0, Time: is 1, and T1..T8 are
// 2..9. Blanks around a field are trimmed. Empty, unknown and T9 fields are dropped. A key may
// stand anywhere in the field, and the earliest key in table order wins, so "T3=5 N:7" goes to
// column 0. CR, LF or CRLF ends a line, and so does a missing tenth ';'. T8 or a line end closes a
// row. Blank lines and lines with no known field take no row. Text after the last ';' is ignored,
// and a NUL ends the text. The return value counts closed rows only, so a trailing "T1=5;" is
// reported but not counted.
const ReadCase readCases[] = {
    {"AsWritten", LINE + LINE, Concat(LineFields(0), LineFields(1)), 2},
    {"LfOnly", "N:1;Time:12:00:00;T1=1C;T2=2C;T3=3C;T4=4C;T5=5C;T6=6C;T7=7C;T8=8C;\n" + LINE,
     Concat(LineFields(0), LineFields(1)), 2},
    {"BlanksAroundFields",
     " N:1 ;\tTime:12:00:00\t;\v T1=1C;T2=2C\f; T3=3C;T4=4C ; T5=5C;T6=6C;T7=7C;\t T8=8C ;\r\n",
     LineFields(0), 1},
    {"OutOfOrder", "T3=3C;N:1;T8=8C;", {{0, 4, "T3=3C"}, {0, 0, "N:1"}, {0, 9, "T8=8C"}}, 1},
    {"UnknownAndEmptyFieldsDropped", "N:1;;  ;garbage;T9=4;T8=8C;", {{0, 0, "N:1"}, {0, 9, "T8=8C"}}, 1},
    {"ColumnOfTheFirstKeyInTableOrder", "T3=5 N:7;x T2=y;T8=8C;",
     {{0, 0, "T3=5 N:7"}, {0, 3, "x T2=y"}, {0, 9, "T8=8C"}}, 1},
    {"LineWithoutT8EndsItsRow", "N:1;T1=1C;\r\nN:2;T8=8C;\r\n",
     {{0, 0, "N:1"}, {0, 2, "T1=1C"}, {1, 0, "N:2"}, {1, 9, "T8=8C"}}, 2},
    {"LineWithoutTheTenthSemicolon", "N:1;T7=7C;T8=8C\r\nN:2;T7=7D;T8=8D\r\n",
     {{0, 0, "N:1"}, {0, 8, "T7=7C"}, {0, 9, "T8=8C"}, {1, 0, "N:2"}, {1, 8, "T7=7D"}, {1, 9, "T8=8D"}}, 2},
    {"CrOnlyAndLfOnlyLines", "N:1;T8=brak\rN:2;Time:9\nN:3;T8=8C;\n\r\n\r\nT1=5;",
     {{0, 0, "N:1"}, {0, 9, "T8=brak"}, {1, 0, "N:2"}, {1, 1, "Time:9"}, {2, 0, "N:3"}, {2, 9, "T8=8C"},
      {3, 2, "T1=5"}},
     3},
    {"LineOfUnknownFieldsIsNoRow", "garbage;\r\n;;\r\nN:1;T8=8C;\r\n", {{0, 0, "N:1"}, {0, 9, "T8=8C"}}, 1},
    {"LongFieldsAsTheyStand", "N:1;Time:2026-12-16 16:18:45.123456 CET;T8=" + std::string(300, '7') + "C;\r\n",
     {{0, 0, "N:1"}, {0, 1, "Time:2026-12-16 16:18:45.123456 CET"}, {0, 9, "T8=" + std::string(300, '7') + "C"}},
     1},
    {"TextAfterLastSemicolonIgnored", "N:1;T8=8C;N:2 T1=9", {{0, 0, "N:1"}, {0, 9, "T8=8C"}}, 1},
    {"NulEndsTheText", "N:1;\0T8=8C;"s, {{0, 0, "N:1"}}, 0},
    {"Empty", "", {}, 0},
};

// Lets googletest show a failing case by its name instead of its bytes.
void PrintTo(const ReadCase& c, std::ostream* out)
{
    *out << c.name;
}

class ReadCaseTest : public testing::TestWithParam<ReadCase>
{
};

} // namespace

// Besides fields and rows, checks the progress callback. Its total is the text length up to the
// first NUL, and each `done` lies just past a ';', '\r' or '\n'.
TEST_P(ReadCaseTest, ReportsEachFieldWithItsRowAndColumn)
{
    const ReadCase& c = GetParam();
    std::vector<Field> fields;
    std::vector<std::size_t> progress;
    const int rows = ReadMeasurementText(
        c.text, [&fields](int row, int col, std::string_view text) { fields.emplace_back(row, col, text); },
        [&progress, &c](std::size_t done, std::size_t total) {
            EXPECT_EQ(total, std::string_view(c.text.c_str()).size());
            progress.push_back(done);
        });
    EXPECT_EQ(fields, c.fields);
    EXPECT_EQ(rows, c.rows);
    for (std::size_t i = 0; i < progress.size(); ++i)
        EXPECT_NE(std::string_view(";\r\n").find(c.text[progress[i] - 1]), std::string_view::npos)
            << "progress stands just after a field";
}

// Names each instantiated test after its case's `name`.
INSTANTIATE_TEST_SUITE_P(Files, ReadCaseTest, testing::ValuesIn(readCases),
                         [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// ----------------------------------------------------------------------------
// writing the file
// ----------------------------------------------------------------------------

namespace
{

// Each test gets a new folder holding a target file with "old" in it and mode 0640. The checks
// compare content, mode and folder listing before and after a write.
class SafeWriteTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in place, so `dir` holds the created name afterwards.
        char dir[] = "/tmp/measure-write-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_dir = dir;
        ::chmod(m_dir.c_str(), 0755); // an ordinary user may look in
        m_target = m_dir + "/TRM4810_pomiary.txt";
        std::ofstream(m_target, std::ios::binary) << "old";
        ::chmod(m_target.c_str(), 0640);
    }

    // Gives the folder write permission back before removing it, because a test may leave it at
    // 0555.
    void TearDown() override
    {
        ::chmod(m_dir.c_str(), 0700);
        std::system(("rm -rf '" + m_dir + "'").c_str());
    }

    // Includes "." and "..". Comparing listings shows that no temporary or partial file was left
    // behind.
    std::set<std::string> Entries() const
    {
        std::set<std::string> names;
        if (DIR* dir = ::opendir(m_dir.c_str()))
        {
            while (const dirent* entry = ::readdir(dir))
                names.insert(entry->d_name);
            ::closedir(dir);
        }
        return names;
    }

    std::string Content(const std::string& path) const
    {
        std::ostringstream out;
        out << std::ifstream(path, std::ios::binary).rdbuf();
        return out.str();
    }

    /// Runs write as an ordinary user: as root, in a child that drops to "nobody",
    /// since root writes into any folder.
    static bool AsOrdinaryUser(const std::function<bool()>& write)
    {
        if (::geteuid() != 0)
            return write();
        const pid_t child = ::fork();
        if (child == 0)
        {
            // Status 2 means the child could not drop root. Statuses 0 and 1 carry write's result.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(2);
            ::_exit(write() ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << "could not become an ordinary user";
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    std::string m_dir;
    std::string m_target;
};

} // namespace

// Replacing keeps the old file's 0640 mode, and the listing shows nothing but the target
// afterwards.
TEST_F(SafeWriteTest, ReplacesTheOldFileKeepingItsMode)
{
    const std::string text = LINE + LINE;
    ASSERT_TRUE(WriteFileReplacing(m_target, text));
    EXPECT_EQ(Content(m_target), text);
    EXPECT_EQ(Entries(), (std::set<std::string>{".", "..", "TRM4810_pomiary.txt"}));
    struct stat st;
    ASSERT_EQ(::stat(m_target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    const std::string fresh = m_dir + "/new.txt";
    ASSERT_TRUE(WriteFileReplacing(fresh, "x"));
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    // umask can only be read by setting it, so it is restored at once. A new file must get 0666
    // minus that mask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask) << "a new file gets the usual mode, not mkstemp's 0600";
}

// Each failure must leave the old content and the listing unchanged.
TEST_F(SafeWriteTest, FailureKeepsTheOldFileAndLeavesNoPartialOne)
{
    const std::string text(1 << 16, 'x');
    const std::set<std::string> before = Entries();

    // Full disk: a file size limit makes the write fail part way, even for root.
    {
        // Ignoring SIGXFSZ makes a write past the 4096-byte limit fail with an error instead of
        // ending the process. The limit and the handler are restored before anything is checked.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        small.rlim_cur = 4096;
        ::setrlimit(RLIMIT_FSIZE, &small);
        const bool written = WriteFileReplacing(m_target, text);
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(written);
    }
    EXPECT_EQ(Content(m_target), "old");
    EXPECT_EQ(Entries(), before);

    // A directory where the file should go.
    ASSERT_EQ(::mkdir((m_dir + "/dir.txt").c_str(), 0700), 0);
    EXPECT_FALSE(WriteFileReplacing(m_dir + "/dir.txt", text));
    EXPECT_EQ(Entries().count("dir.txt"), 1u);
    ::rmdir((m_dir + "/dir.txt").c_str());
    EXPECT_EQ(Entries(), before);

    EXPECT_FALSE(WriteFileReplacing(m_dir + "/missing/file.txt", text));

    // A file the user may not write, in a folder that takes no new file.
    ASSERT_EQ(::chmod(m_dir.c_str(), 0555), 0);
    ASSERT_EQ(::chmod(m_target.c_str(), 0444), 0);
    EXPECT_FALSE(AsOrdinaryUser([&] { return WriteFileReplacing(m_target, text); }));
    ::chmod(m_dir.c_str(), 0700);
    EXPECT_EQ(Content(m_target), "old");
    EXPECT_EQ(Entries(), before);
}

// Only permission errors let the file be rewritten in place. Lack of space, quota, a read-only
// filesystem or a missing path refuse it.
TEST(SafeWrite, OnlyAFolderThatRefusesNewFilesAllowsTheRewriteInPlace)
{
    const std::pair<int, bool> cases[] = {{EACCES, true}, {EPERM, true},   {ENOSPC, false},
                                          {EDQUOT, false}, {EROFS, false}, {ENOENT, false}};
    for (const auto& [error, allowed] : cases)
        EXPECT_EQ(MayRewriteInPlace(error), allowed) << error;
}

namespace
{
/// Runs `write` in a child process on a tmpfs of its own (a mount namespace of its own, so
/// nothing outlives the child) that holds room for `inodes` files, the folder included.
/// 0: `write` returned true, 1: false, 77: this machine allows no such mount.
int OnTinyFilesystem(int inodes, const std::function<bool(const std::string& dir)>& write)
{
    // The folder is made in the parent, so the parent can remove it once the child and its mount
    // are gone.
    char dir[] = "/tmp/measure-tiny-XXXXXX";
    if (!mkdtemp(dir))
        return 77;
    const pid_t child = ::fork();
    if (child == 0)
    {
        // Making "/" private recursively keeps the tmpfs mount from reaching the parent's
        // namespace.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(77);
        const std::string options = "size=64k,nr_inodes=" + std::to_string(inodes);
        if (::mount("tmpfs", dir, "tmpfs", 0, options.c_str()) != 0)
            ::_exit(77);
        ::_exit(write(dir) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::rmdir(dir);
    // 2 reports a child that did not exit normally, such as one ended by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}
} // namespace

// Two inodes hold the folder and the old file, so creating a replacement fails for lack of space.
// The test expects the write to fail and the old file to stay whole rather than be rewritten in
// place.
TEST(SafeWrite, FullDiskLeavesTheOldFileWhole)
{
    // The folder can take no new file (no inode left): the old file must not be cut and
    // rewritten with what fits.
    const int result = OnTinyFilesystem(2, [](const std::string& dir) {
        const std::string target = dir + "/pomiary.txt";
        const std::string old(20000, 'o');
        std::ofstream(target, std::ios::binary) << old;
        if (WriteFileReplacing(target, std::string(80000, 'n')))
            return false;
        std::ifstream in(target, std::ios::binary);
        const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return now == old;
    });
    if (result == 77)
        GTEST_SKIP() << "no tmpfs of the test's own on this machine";
    EXPECT_EQ(result, 0);
}

// Owner and group are set to those of "nobody"; the write must keep them.
TEST_F(SafeWriteTest, AReplacedFileKeepsItsOwnerAndGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    ASSERT_EQ(::chown(m_target.c_str(), 65534, 65534), 0);
    ASSERT_TRUE(WriteFileReplacing(m_target, LINE));
    struct stat st;
    ASSERT_EQ(::stat(m_target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(Content(m_target), LINE);
}

// An ordinary user cannot create a file in a 0555 folder but may write the 0666 target. The target
// is rewritten in place, while the new file fails and adds no entry.
TEST_F(SafeWriteTest, AFolderThatTakesNoNewFileGetsTheFileRewrittenInPlace)
{
    const std::string text = LINE + LINE;
    ASSERT_EQ(::chmod(m_dir.c_str(), 0555), 0);
    ASSERT_EQ(::chmod(m_target.c_str(), 0666), 0);
    const std::set<std::string> before = Entries();
    EXPECT_TRUE(AsOrdinaryUser([&] { return WriteFileReplacing(m_target, text); }));
    EXPECT_FALSE(AsOrdinaryUser([&] { return WriteFileReplacing(m_dir + "/new.txt", text); }));
    ::chmod(m_dir.c_str(), 0700);
    EXPECT_EQ(Content(m_target), text);
    EXPECT_EQ(Entries(), before);
}

// The write follows the link and replaces its target, keeping the target's 0640 mode. The link
// itself stays a link.
TEST_F(SafeWriteTest, ASymlinkStaysAndItsTargetIsReplaced)
{
    const std::string link = m_dir + "/link.txt";
    ASSERT_EQ(::symlink("TRM4810_pomiary.txt", link.c_str()), 0);
    ASSERT_TRUE(WriteFileReplacing(link, "new"));
    struct stat st;
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(Content(m_target), "new");
    ASSERT_EQ(::stat(m_target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A link to a file not yet there creates that file, through a chain of links too.
    const std::string chain = m_dir + "/chain.txt";
    // chain.txt points by absolute path to fresh-link.txt, which points by relative name to
    // fresh.txt, which does not exist yet.
    ASSERT_EQ(::symlink((m_dir + "/fresh-link.txt").c_str(), chain.c_str()), 0);
    ASSERT_EQ(::symlink("fresh.txt", (m_dir + "/fresh-link.txt").c_str()), 0);
    ASSERT_TRUE(WriteFileReplacing(chain, "fresh"));
    EXPECT_EQ(Content(m_dir + "/fresh.txt"), "fresh");
    ASSERT_EQ(::lstat(chain.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // A link into a missing folder fails and leaves everything as it was.
    ASSERT_EQ(::symlink("missing/none.txt", (m_dir + "/dangling.txt").c_str()), 0);
    const std::set<std::string> before = Entries();
    // The link leads into a missing folder, so the write fails and no entry is added.
    EXPECT_FALSE(WriteFileReplacing(m_dir + "/dangling.txt", "x"));
    EXPECT_EQ(Entries(), before);
}
