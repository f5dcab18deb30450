/*
 * Tests FileRegistryStore, which keeps each registry root in a Regedit4 text file inside a private
 * folder, through the StoredRegistry interface. The cases cover values that outlive the store
 * object, the folder and file permissions, a file that does not parse and is moved aside, and a
 * file that cannot be read and is never replaced. A forked writer killed at random moments must
 * still leave a whole file, which the test parses directly with FromRegedit4.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "platform/linux/FileRegistry.h"
#include "platform/shared/Regedit4.h"
#include "tests/support/TempFolder.h"

namespace glimmerbox {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// Sorts the names so the checks do not depend on the order of directory iteration.
std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FileRegistry, ValuesPersistInAPrivateRegedit4File) {
    TempFolder temp;
    // A nested folder that does not exist yet; the store creates it with mode 0700, which is
    // checked below.
    std::string folder = temp.File("config/glimmerbox");
    {
        FileRegistryStore store(folder);
        StoredRegistry registry(store);
        auto key = registry.Open(RegistryRoot::CurrentUser, "Software\\Glimmerbox\\Demo",
                                 KeyAccess::CreateIfMissing);
        ASSERT_NE(key, nullptr);
        WriteInteger(*key, "Seconds", 12);
        WriteString(*key, "Effect", "\x01\x73");
    }
    // A second store over the same folder must find the values the first one wrote after it was
    // dropped.
    FileRegistryStore store(folder);
    StoredRegistry registry(store);
    auto key =
        registry.Open(RegistryRoot::CurrentUser, "Software\\Glimmerbox\\Demo", KeyAccess::ReadOnly);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(ReadInteger(*key, "Seconds").value, 12);
    EXPECT_EQ(ReadString(*key, "Effect").value, "\x01\x73");

    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(store.FileOf(RegistryRoot::CurrentUser).c_str(), &info), 0);
    // The file itself must carry no group or other permission bits.
    EXPECT_EQ(info.st_mode & 077, 0u);
    Bytes file = testing::ReadFile(store.FileOf(RegistryRoot::CurrentUser));
    std::string text(file.begin(), file.end());
    // 12 is stored as the hex dword 0000000c directly under its key header.
    EXPECT_NE(
        text.find("[HKEY_CURRENT_USER\\Software\\Glimmerbox\\Demo]\n\"Seconds\"=dword:0000000c"),
        std::string::npos);
}

TEST(FileRegistry, AFileThatDoesNotParseIsMovedAsideAndDefaultsApply) {
    TempFolder temp;
    FileRegistryStore store(temp.Path().string());
    // The bad file is in place before StoredRegistry reads it, so a ReadOnly open finds no key
    // instead of failing on the parse.
    testing::WriteFile(store.FileOf(RegistryRoot::CurrentUser), std::string("not a registry\n"));
    StoredRegistry registry(store);
    EXPECT_EQ(registry.Open(RegistryRoot::CurrentUser, "Software", KeyAccess::ReadOnly), nullptr);

    std::vector<std::string> files = FilesIn(temp.Path());
    // The moved file keeps its bytes unchanged under a name that ends in ".bad-" plus a suffix.
    ASSERT_EQ(files.size(), 2u);  // the lock file and the moved file
    EXPECT_TRUE(files[1].starts_with("HKEY_CURRENT_USER.reg.bad-")) << files[1];
    Bytes kept = testing::ReadFile(temp.File(files[1]));
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "not a registry\n");

    // Once the bad file is moved aside, the tree starts empty and CreateIfMissing succeeds.
    auto key = registry.Open(RegistryRoot::CurrentUser, "Software", KeyAccess::CreateIfMissing);
    EXPECT_NE(key, nullptr);
}

TEST(FileRegistry, AFileThatCannotBeReadIsNeverOverwritten) {
    TempFolder temp;
    FileRegistryStore store(temp.Path().string());
    // A folder in the file's place: opening works, reading fails, even for root.
    std::string file = store.FileOf(RegistryRoot::CurrentUser);
    fs::create_directory(file);
    testing::WriteFile(file + "/inside", std::string("kept"));
    StoredRegistry registry(store);
    // The read fails, so the open returns nullptr, and the directory and its contents stay as they
    // were.
    EXPECT_EQ(registry.Open(RegistryRoot::CurrentUser, "S", KeyAccess::CreateIfMissing), nullptr);
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_TRUE(fs::exists(file + "/inside"));
}

// A writer killed at any moment leaves the previous file whole: the reader parses it, finds a
// value the writer committed, and the next commit clears the dead writer's temporary file.
TEST(FileRegistry, SurvivesAWriterKilledInTheMiddleOfAWrite) {
    TempFolder temp;
    std::string folder = temp.Path().string();
    {
        FileRegistryStore store(folder);
        StoredRegistry registry(store);
        auto key = registry.Open(RegistryRoot::CurrentUser, "S", KeyAccess::CreateIfMissing);
        WriteInteger(*key, "Counter", 0);
    }
    // A fixed seed makes the kill moments repeat from run to run.
    std::mt19937 random(7);
    const std::string padding(300000, 'p');  // makes each write take a while
    for (int round = 0; round < 25; ++round) {
        // The child never leaves its loop; each pass commits a Counter and a Padding that end in
        // the same i, so any whole file has a Padding that matches its Counter.
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            FileRegistryStore store(folder);
            StoredRegistry registry(store);
            for (int i = 1;; ++i) {
                auto key =
                    registry.Open(RegistryRoot::CurrentUser, "S", KeyAccess::CreateIfMissing);
                WriteInteger(*key, "Counter", i);
                WriteString(*key, "Padding", padding + std::to_string(i));
                key->Flush();
            }
        }
        // Waits between 0 and 39.999 ms of real time, then kills the child wherever it is.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        // This store is used only for FileOf; the file is read raw and parsed without the store.
        FileRegistryStore store(folder);
        std::string error;
        Bytes file = testing::ReadFile(store.FileOf(RegistryRoot::CurrentUser));
        std::optional<RegistryTree> tree = FromRegedit4(
            std::string(file.begin(), file.end()), "HKEY_CURRENT_USER", &error);
        ASSERT_TRUE(tree) << "round " << round << ": " << error;
        const RegistryTree::Key* key = tree->Find("S");
        ASSERT_NE(key, nullptr);
        const RegistryValue* counter = RegistryTree::FindValue(*key, "Counter");
        ASSERT_NE(counter, nullptr);
        // Padding is missing when the file still holds the first commit, which wrote only Counter.
        if (const RegistryValue* pad = RegistryTree::FindValue(*key, "Padding")) {
            EXPECT_EQ(pad->bytes, padding + std::to_string(counter->number));
        }
    }
    FileRegistryStore store(folder);
    StoredRegistry registry(store);
    // One commit after all the rounds; the loop below checks that it left no dead writer's
    // temporary file and no moved-aside bad file.
    registry.Open(RegistryRoot::CurrentUser, "S", KeyAccess::CreateIfMissing)
        ->Set("Final", RegistryValue::Dword(1));
    for (const std::string& name : FilesIn(temp.Path())) {
        EXPECT_FALSE(name.starts_with(".HKEY_CURRENT_USER.reg.")) << name;
        EXPECT_FALSE(name.find(".bad-") != std::string::npos) << name;
    }
}

}  // namespace
}  // namespace glimmerbox
