// A private X server (Xvfb) for a test that drives a program's windows: the test's pointer, keys
// and windows never meet another test's, whatever runs beside it on the machine. The server
// picks a free display number itself (-displayfd), so servers side by side never race for one.
// DISPLAY names the server while it runs and gets its earlier value back at the end.
// Threads: make and end it on the test's thread, before the threads that use the display and
// after they have ended (the environment is the process's). The server ends with the thread that
// made it, so a test program that crashes or is killed leaves no server behind.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

class PrivateXServer
{
public:
    // How long the server is given to say its display number: long enough for a busy machine.
    static constexpr std::chrono::seconds kStartWait{180};

    // screen: Xvfb's screen, width x height x depth.
    explicit PrivateXServer(const std::string& screen = "1024x768x24")
    {
        if (const char* earlier = std::getenv("DISPLAY"))
        {
            m_bHadEarlier = true;
            m_Earlier = earlier;
        }
        int pipeEnds[2] = {-1, -1};
        if (::pipe(pipeEnds) != 0)
        {
            m_Failure = "no pipe for the X server's display number";
            return;
        }
        const pid_t testProgram = ::getpid();
        m_Pid = ::fork();
        if (m_Pid == 0)
        {
            // Ended with the test program, even when it dies without running its destructors; a
            // program already gone before this line ran is caught by the parent check.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != testProgram)
                ::_exit(127);
            ::close(pipeEnds[0]);
            const int quiet = ::open("/dev/null", O_WRONLY);
            if (quiet >= 0)
            {
                ::dup2(quiet, 1);
                ::dup2(quiet, 2);
            }
            const std::string fd = std::to_string(pipeEnds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                     "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(pipeEnds[1]);
        const std::string number = m_Pid > 0 ? ReadNumber(pipeEnds[0]) : std::string();
        ::close(pipeEnds[0]);
        if (number.empty())
        {
            m_Failure = m_Pid > 0 ? "Xvfb did not start (is the xvfb package installed?)" : "no process for Xvfb";
            Stop();
            return;
        }
        m_Display = ":" + number;
        setenv("DISPLAY", m_Display.c_str(), 1);
    }

    // One server for the whole test program, made on first use and ended at the program's exit:
    // the window toolkit connects to one display per process, so tests of one program share it.
    static PrivateXServer& ForThisProcess()
    {
        static PrivateXServer server;
        return server;
    }

    // Ends the server and gives DISPLAY its earlier value back.
    ~PrivateXServer()
    {
        Stop();
        if (m_bHadEarlier)
            setenv("DISPLAY", m_Earlier.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }

    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    bool Running() const { return m_Pid > 0 && !m_Display.empty(); }
    // The server's display name (":N"), empty when it is not running.
    const std::string& Display() const { return m_Display; }
    // Why the server is not running (empty when it is).
    const std::string& Failure() const { return m_Failure; }

private:
    // The display number the server writes to the pipe, up to its newline; empty when the server
    // ended or the bound passed first.
    static std::string ReadNumber(int fd)
    {
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + kStartWait;
        while (std::chrono::steady_clock::now() < deadline)
        {
            pollfd ready{fd, POLLIN, 0};
            if (::poll(&ready, 1, 1000) <= 0)
                continue;
            char c = 0;
            if (::read(fd, &c, 1) != 1 || c == '\n')
                break;
            number.push_back(c);
        }
        return number;
    }

    void Stop()
    {
        if (m_Pid > 0)
        {
            ::kill(m_Pid, SIGTERM);
            ::waitpid(m_Pid, nullptr, 0);
        }
        m_Pid = -1;
    }

    pid_t m_Pid = -1;
    std::string m_Display;
    std::string m_Earlier;
    bool m_bHadEarlier = false;
    std::string m_Failure;
};
