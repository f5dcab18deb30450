/*
 * Tests the Linux platform services: date arithmetic on the VirtualClock, private per-process work
 * folders and their permissions, lowering a worker thread's priority, and picture memory. Freed
 * pictures must stay with the process until HandBackFreedMemory is called, and large pictures must
 * ask for huge pages, both measured from /proc/self. The memory tests are skipped when the
 * sanitizers' allocator is in use. LinuxShell is checked on which addresses it lets through, the
 * signal mask of the programs it starts, and its own program path.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "gfx/Bitmap32.h"
#include "platform/headless/VirtualClock.h"
#include "platform/linux/LinuxShell.h"
#include "platform/linux/PictureMemory.h"
#include "platform/linux/PrivateFolder.h"
#include "platform/linux/ThreadPriority.h"
#include "platform/shared/FreedMemory.h"
#include "tests/support/TempFolder.h"

namespace glimmerbox {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// The clock starts 500 ms before midnight at the end of a year, so a 600 ms sleep rolls the
// second, minute, hour, day, month and year over to 00:00:00.100, and dayOfWeek moves from 4 to 5.
TEST(VirtualClock, SleepMovesTimeForwardAndTheDateFollows) {
    VirtualClock clock(LocalDateTime{2026, 12, 31, 23, 59, 59, 500, 4});
    uint32_t start = clock.MsClock();
    EXPECT_NE(start, 0u);
    clock.Sleep(600);
    EXPECT_EQ(clock.MsClock() - start, 600u);
    LocalDateTime now = clock.Now();
    EXPECT_EQ(now.year, 2027);
    EXPECT_EQ(now.month, 1);
    EXPECT_EQ(now.day, 1);
    EXPECT_EQ(now.hour, 0);
    EXPECT_EQ(now.second, 0);
    EXPECT_EQ(now.millisecond, 100);
    EXPECT_EQ(now.dayOfWeek, 5);  // 1 January 2027 is a Friday
}

// The folder is the base plus this process id and a trailing slash; the base and the folder both
// get mode 0700, and RemovePrivateWorkFolder deletes the folder.
TEST(PrivateFolder, EachProcessGetsItsOwnPrivateSubfolder) {
    TempFolder temp;
    std::string base = temp.File("work");
    std::optional<std::string> folder = PreparePrivateWorkFolder(base);
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, base + "/" + std::to_string(::getpid()) + "/");
    for (const std::string& path : {base, *folder}) {
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << path;
    }
    RemovePrivateWorkFolder(*folder);
    EXPECT_FALSE(fs::exists(*folder));
}

// Numeric subfolders are treated as process ids; one with no running process is removed with its
// files, and a name that is not a number is left alone.
TEST(PrivateFolder, RemovesTheFoldersOfEndedProcesses) {
    TempFolder temp;
    std::string base = temp.File("work");
    ASSERT_TRUE(EnsurePrivateFolder(base));
    // A process id far above any that runs here.
    std::string stale = base + "/4000000";
    fs::create_directory(stale);
    testing::WriteFile(stale + "/SSIMG.JPG", std::string("x"));
    fs::create_directory(base + "/not-a-process");
    ASSERT_TRUE(PreparePrivateWorkFolder(base));
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(base + "/not-a-process"));
}

TEST(PrivateFolder, RefusesALinkOrAFolderOthersCanEnter) {
    TempFolder temp;
    std::string target = temp.File("elsewhere");
    fs::create_directory(target);
    fs::create_directory_symlink(target, temp.File("link"));
    // A symbolic link is refused even though it points at a real folder.
    EXPECT_FALSE(EnsurePrivateFolder(temp.File("link")));

    std::string open = temp.File("open");
    fs::create_directory(open);
    ::chmod(open.c_str(), 0777);
    ASSERT_TRUE(EnsurePrivateFolder(open));  // tightened, since it is ours
    struct stat info {};
    ::stat(open.c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// The nice value changes only for the thread that calls LowerThisThreadPriority: it rises by
// kBackgroundNiceIncrement, capped at 19, and the main thread keeps its value.
TEST(ThreadPriority, ABackgroundWorkerYieldsWithoutSlowingTheRestOfTheProcess) {
    const int before = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    int inWorker = 0;
    std::thread worker([&] {
        ASSERT_TRUE(LowerThisThreadPriority());
        inWorker = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    });
    worker.join();
    EXPECT_EQ(inWorker, std::min(before + kBackgroundNiceIncrement, 19));
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), before);
}

// This process's resident memory in MB.
double ResidentMb() {
    // The second field of statm is the number of resident pages; times the page size and divided
    // by 2^20 it gives MB.
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// Freed pictures stay with the process, ready for the next ones, until the show hands them
// back; then the holes they left inside the heap go back too, not only its free top.
TEST(PictureMemory, FreedPicturesAreKeptUntilHandedBack) {
#ifdef GLIMMERBOX_TEST_WITHOUT_C_ALLOCATOR
    GTEST_SKIP() << "the sanitizers' allocator keeps freed memory in its own way";
#endif
    SetUpPictureMemory();
    // 24 pictures of 2 MiB make 48 MB; the memset makes their pages resident so the reading of
    // statm counts them.
    constexpr size_t kPictureBytes = 2 << 20;
    constexpr int32_t kPictures = 24;
    std::vector<std::unique_ptr<uint8_t[]>> pictures;
    // A small block after each picture stays: every freed picture is a hole, none the top.
    std::vector<std::unique_ptr<uint8_t[]>> between;
    for (int32_t i = 0; i < kPictures; ++i) {
        pictures.emplace_back(new uint8_t[kPictureBytes]);
        std::memset(pictures.back().get(), 0x5a, kPictureBytes);
        between.emplace_back(new uint8_t[64]);
    }
    const double allocated = ResidentMb();
    pictures.clear();
    const double freed = ResidentMb();
    HandBackFreedMemory();
    const double handedBack = ResidentMb();
    const double picturesMb = double(kPictureBytes) * kPictures / (1 << 20);
    // Freeing may drop less than a quarter (12 MB) of resident memory, and handing back must then
    // drop more than three quarters (36 MB).
    EXPECT_GT(freed, allocated - picturesMb / 4);
    EXPECT_LT(handedBack, freed - picturesMb * 3 / 4);
}

// The flags of the mapping that holds `address`, from /proc/self/smaps: each mapping's first
// line is its address range, its last its flags.
std::string MappingFlags(uintptr_t address) {
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        unsigned long from = 0;
        unsigned long to = 0;
        char dash = 0;
        // Only a range line parses into three fields with a dash between them; it sets whether the
        // following lines describe the mapping that holds the address.
        if (std::sscanf(line.c_str(), "%lx%c%lx ", &from, &dash, &to) == 3 && dash == '-') {
            inside = address >= from && address < to;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line;
        }
    }
    // Empty when no mapping holds the address or it has no VmFlags line.
    return {};
}

// A screen's picture asks the system for large pages; a small one does not.
TEST(PictureMemory, LargePicturesAskForLargePages) {
#ifdef GLIMMERBOX_TEST_WITHOUT_C_ALLOCATOR
    GTEST_SKIP() << "the sanitizers' allocator places blocks in its own way";
#endif
    if (!fs::exists("/sys/kernel/mm/transparent_hugepage/enabled")) {
        GTEST_SKIP() << "the system has no transparent huge pages";
    }
    SetUpPictureMemory();
    Bitmap32 small(64, 64, kBlack32);
    Bitmap32 screen(1920, 1080, kBlack32);
    const std::string screenFlags =
        MappingFlags(reinterpret_cast<uintptr_t>(screen.Pixels().data()));
    const std::string smallFlags = MappingFlags(reinterpret_cast<uintptr_t>(small.Pixels().data()));
    ASSERT_FALSE(screenFlags.empty());
    ASSERT_FALSE(smallFlags.empty());
    // The leading space matches the whole "hg" flag rather than letters inside another flag; the
    // 1920x1080 picture must have it and the 64x64 one must not.
    EXPECT_NE(screenFlags.find(" hg"), std::string::npos) << screenFlags;
    EXPECT_EQ(smallFlags.find(" hg"), std::string::npos) << smallFlags;
}

// The scheme check ignores case, as the upper-case HTTPS shows; only http, https and mailto pass,
// and file paths, other schemes and the empty string are refused.
TEST(LinuxShell, OnlyWebAndMailAddressesGoToTheDesktop) {
    const std::pair<const char*, bool> cases[] = {
        {"http://example.com", true},
        {"HTTPS://example.com/x", true},
        {"mailto:a@example.com", true},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"javascript:alert(1)", false},
        {"", false},
    };
    for (const auto& [address, allowed] : cases) {
        EXPECT_EQ(IsWebOrMailAddress(address), allowed) << address;
    }
}

TEST(LinuxShell, ProgramsItStartsGetTheTerminationSignals) {
    // The show blocks SIGTERM and SIGINT to take them through its loop; a child must not
    // inherit that.
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGINT);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    LinuxShell shell;
    // The child shell's grep exits with 0 only when its SigBlk line is all zeros, so a status of 0
    // means nothing stayed blocked.
    std::optional<int32_t> status = shell.StartProcess(
        {"/bin/sh", {"-c", "grep -q 'SigBlk:[[:space:]]*0000000000000000' /proc/self/status"}},
        true);
    // The earlier mask is restored before the assertions so that a failure does not leave the test
    // process blocking these signals.
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
}

TEST(LinuxShell, KnowsItsOwnProgramFile) {
    LinuxShell shell;
    // equivalent compares the files themselves, so a path that differs only in spelling or through
    // links still matches.
    EXPECT_TRUE(fs::equivalent(shell.ProgramPath(), "/proc/self/exe"));
}

}  // namespace
}  // namespace glimmerbox
