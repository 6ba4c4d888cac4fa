#include "commands/manual_page.h"

#include <iostream>

#include "base/terminal.h"

#if !defined(_WIN32)
#include <cerrno>
#include <csignal>

#include <sys/wait.h>
#include <unistd.h>
#endif

namespace adlib_tool {

namespace fs = std::filesystem;

std::optional<fs::path> ManualPagePath(const std::string& name) {
#if defined(_WIN32)
    (void)name;
    return std::nullopt;
#else
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    // This program is adlib, or its media part (which shows the help of
    // its own commands) in the folder below adlib's.
    const fs::path folder = self.parent_path();
    for (const fs::path& bin : {folder, folder / ADLIB_MEDIA_PART_TO_BIN})
        // The build's page first: a build run from its tree shows its own.
        for (const fs::path& page : {bin / ADLIB_BUILD_MAN_RELATIVE / (name + ".1"),
                                     bin / ADLIB_INSTALL_MAN_RELATIVE / "man1" / (name + ".1.gz")})
            if (fs::is_regular_file(page, error)) return page.lexically_normal();
    return std::nullopt;
#endif
}

std::optional<int> ShowManualPage(const fs::path& page) {
#if defined(_WIN32)
    (void)page;
    return std::nullopt;
#else
    std::cout.flush();
    const pid_t child = fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        execlp("man", "man", "-l", page.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Ctrl-C in the pager is man's to handle; it must not end this
    // program before man has put the terminal back.
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &old);
    int status = 0;
    pid_t waited;
    while ((waited = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    sigaction(SIGINT, &old, nullptr);
    if (waited < 0) return std::nullopt;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return std::nullopt;  // no man to run
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
#endif
}

std::optional<int> ManualOnTerminal(const std::string& name) {
    if (!IsTerminal(stdout)) return std::nullopt;
    const auto page = ManualPagePath(name);
    return page ? ShowManualPage(*page) : std::nullopt;
}

}  // namespace adlib_tool
