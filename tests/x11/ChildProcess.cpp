/*
 * Starts and watches the helper programs of the display tests. Spawn merges the caller's variables
 * into the inherited environment, starts the program through PATH, and can route its stdout or
 * stderr into a pipe whose read end ReadAll drains and closes. WaitExit polls a pid until it ends
 * or a time limit passes. RunProgram joins the two for short commands. The remaining helpers
 * prepare a private home, GTK settings and the screensaver file.
 */
#include "tests/x11/ChildProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

extern char** environ;

namespace glimmerbox::testing {

Child Spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
            Capture capture) {
    // Inherited variables come first, minus any whose name env sets; env's entries follow, so each
    // name in env appears once, with env's value.
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        if (!env.contains(entry.substr(0, entry.find('=')))) {
            environment.push_back(entry);
        }
    }
    for (const auto& [name, value] : env) {
        environment.push_back(name + "=" + value);
    }
    // posix_spawnp needs writable char* arrays, so argv is copied; argCopy and environment must
    // outlive the call, since args and envp point into them.
    std::vector<std::string> argCopy = argv;
    std::vector<char*> args;
    for (std::string& a : argCopy) {
        args.push_back(a.data());
    }
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : environment) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipeFds[2] = {-1, -1};
    // If pipe fails, the program runs uncaptured and both descriptors of the Child stay -1.
    const bool piped = capture != Capture::None && pipe(pipeFds) == 0;
    if (piped) {
        // In the child the pipe's write end becomes the chosen stream, and its copy of the read
        // end is closed.
        posix_spawn_file_actions_adddup2(
            &actions, pipeFds[1], capture == Capture::Stdout ? STDOUT_FILENO : STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    }
    Child child;
    if (posix_spawnp(&child.pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) {
        child.pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    if (piped) {
        // The parent's write end is closed so that a read sees end-of-file once the child closes
        // its own; otherwise ReadAll would block for ever.
        close(pipeFds[1]);
        (capture == Capture::Stdout ? child.stdoutFd : child.stderrFd) = pipeFds[0];
    }
    return child;
}

std::optional<int> WaitExit(pid_t pid, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            // A program killed by SIGKILL (9) gives 128 + 9 = 137.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

int RunProgram(const std::vector<std::string>& argv,
               const std::map<std::string, std::string>& env) {
    Child child = Spawn(argv, env);
    return WaitExit(child.pid, std::chrono::seconds(30)).value_or(-1);
}

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, size_t(got));
    }
    close(fd);
    return text;
}

void EndIfRunning(pid_t pid) {
    if (pid > 0 && !WaitExit(pid, std::chrono::milliseconds(0))) {
        kill(pid, SIGKILL);
        // Waiting after SIGKILL reaps the child, so no zombie is left behind.
        waitpid(pid, nullptr, 0);
    }
}

std::map<std::string, std::string> PrivateHomeEnvironment(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    fs::create_directories(folder / "run");
    // owner_all is mode 0700, the owner-only access a runtime folder needs; config and cache are
    // named but not created here.
    fs::permissions(folder / "run", fs::perms::owner_all);
    return {{"HOME", folder.string()},
            {"XDG_RUNTIME_DIR", (folder / "run").string()},
            {"XDG_CONFIG_HOME", (folder / "config").string()},
            {"XDG_CACHE_HOME", (folder / "cache").string()}};
}

void AddGtkTestEnvironment(std::map<std::string, std::string>& env,
                           const std::filesystem::path& folder) {
    env["GTK_THEME"] = "Adwaita";
    env["NO_AT_BRIDGE"] = "1";
    const std::string suppressions = (folder / "lsan.supp").string();
    // The temporary stream is flushed and closed at the end of this statement, before the variable
    // names the file.
    std::ofstream(suppressions) << "leak:libfontconfig.so\n";
    env["LSAN_OPTIONS"] = "suppressions=" + suppressions;
}

std::string WriteScreensaver(const std::string& path, const std::string& runtimePath,
                             const std::vector<uint8_t>& package) {
    std::ifstream runtime(runtimePath, std::ios::binary);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << runtime.rdbuf();
    out.write(reinterpret_cast<const char*>(package.data()),
              static_cast<std::streamsize>(package.size()));
    out.close();
    // owner_all also makes the file executable by its owner, so it can be spawned.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

}  // namespace glimmerbox::testing
