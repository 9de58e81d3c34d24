// Lowering the web process's priority on real child processes: only a child running WebKit's web-process
// executable is touched, every one of its threads, and never a launched application.
#include "linux/app/web_process_priority.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace vortixa::linux_app {
namespace {

namespace fs = std::filesystem;

// A child that sleeps, started from `executable` (the web process is a copy of sleep under WebKit's name).
class SleepingChild {
public:
    explicit SleepingChild(const fs::path& executable) {
        m_pid = fork();
        if (m_pid == 0) {
            execl(executable.c_str(), executable.c_str(), "30", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~SleepingChild() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    SleepingChild(const SleepingChild&) = delete;
    SleepingChild& operator=(const SleepingChild&) = delete;

    pid_t pid() const { return m_pid; }

    // Waits until the child runs `executable` (after fork it still runs the test's own image for a moment).
    bool runs(const fs::path& executable) const {
        for (int attempt = 0; attempt < 500; ++attempt) {
            std::error_code error;
            if (fs::read_symlink("/proc/" + std::to_string(m_pid) + "/exe", error) == executable)
                return true;
            usleep(2000);
        }
        return false;
    }

    int niceness() const {
        errno = 0;
        const int value = getpriority(PRIO_PROCESS, static_cast<id_t>(m_pid));
        return errno == 0 ? value : -100;
    }

private:
    pid_t m_pid = -1;
};

TEST(WebProcessPriority, LowersOnlyTheWebProcessAmongTheChildren) {
    const fs::path folder = fs::temp_directory_path() / ("vortixa-webprocess-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path sleep = fs::canonical("/bin/sleep");
    const fs::path web_process = folder / "WebKitWebProcess";
    fs::copy_file(sleep, web_process, fs::copy_options::overwrite_existing);
    fs::permissions(web_process, fs::perms::owner_all);

    errno = 0;
    const int own = getpriority(PRIO_PROCESS, 0);
    ASSERT_EQ(errno, 0);
    {
        SleepingChild web(web_process);
        SleepingChild application(sleep);
        ASSERT_TRUE(web.runs(web_process));
        ASSERT_TRUE(application.runs(sleep));

        EXPECT_EQ(lower_web_process_priority(getpid(), own + 5), 1);
        EXPECT_EQ(web.niceness(), own + 5);
        EXPECT_EQ(application.niceness(), own);

        // Asking for less than the process already has changes nothing: priority is never raised.
        EXPECT_EQ(lower_web_process_priority(getpid(), own + 2), 1);
        EXPECT_EQ(web.niceness(), own + 5);

        // Another parent's children are not ours to touch.
        EXPECT_EQ(lower_web_process_priority(getppid(), own + 7), 0);
        EXPECT_EQ(web.niceness(), own + 5);
    }
    fs::remove_all(folder);
}

}  // namespace
}  // namespace vortixa::linux_app
