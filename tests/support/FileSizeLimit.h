#pragma once

// Runs a save in a child process whose files cannot grow beyond a limit, as
// on a full disk: the write that crosses the limit fails (SIGXFSZ ignored,
// so the write returns an error instead of killing the child).

#include <functional>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace filesize {

enum Outcome {
    Saved = 10,   // the save returned true
    Refused = 11, // the save returned false
    Broken = -1,  // the child did not end normally
};

inline Outcome SaveWithLimit(long long limitBytes, const std::function<bool()>& save)
{
    const pid_t child = ::fork();
    if (child < 0)
        return Broken;
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = rlim_t(limitBytes);
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(1);
        const bool saved = save();
        ::_exit(saved ? Saved : Refused);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return Broken;
    }
    if (!WIFEXITED(status))
        return Broken;
    const int code = WEXITSTATUS(status);
    return code == Saved || code == Refused ? Outcome(code) : Broken;
}

} // namespace filesize
