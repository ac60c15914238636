// The tmux terminal of the tty tests.
#include "terminal.h"

#include <cstdlib>

#include "support/files.h"
#include "support/proc.h"
#include "support/process.h"
#include "support/text.h"

#include <chrono>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace host {

namespace {

// Bounds WaitFor and WaitForText; WaitForExit takes its limit from the caller.
constexpr auto kPatience = std::chrono::seconds(10);
constexpr auto kPollInterval = std::chrono::milliseconds(20);

// Makes one shell word of any text. A single quote closes the quoting, stands escaped, and opens
// it again: it's becomes 'it'\''s'. An empty word becomes '' and so still counts as an argument.
std::string Quote(const std::string& word)
{
    std::string quoted = "'";
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs the command, records its exit status, and keeps the pane open so that
// the screen after it can still be read. Like an interactive shell, the
// script lives through the Ctrl-C that the command gets as the foreground
// job; the trap is a handler, not an ignore, so the command does not inherit
// it.
constexpr char kRunScript[] = R"(#!/bin/sh
status_file=$1
shift
trap : INT
if [ "$1" = --null-input ]; then
  shift
  "$@" </dev/null
else
  "$@"
fi
echo $? >"$status_file"
exec sleep 3600
)";

// The same for a command run as a job of a job-control shell: a process
// group of its own in the foreground, which Ctrl-Z stops (the kernel stops
// no process of a group without a parent in the session, such as the run
// script's). A stopped job waits for the continue file, then goes on in the
// foreground as after `fg`.
constexpr char kJobScript[] = R"(#!/bin/bash
status_file=$1
continue_file=$2
shift 2
set -m
trap : INT
"$@"
status=$?
while jobs -s | grep -q .; do
  while [ ! -e "$continue_file" ]; do sleep 0.02; done
  rm -f "$continue_file"
  fg >/dev/null
  status=$?
done
echo $status >"$status_file"
exec sleep 3600
)";

}  // namespace

// Only writes the settings and the two scripts; no tmux server runs until Start. The bell hook
// appends one line per alert to the bell file, which Bells() counts. That path stands unquoted in
// the hook's shell command, so the folder's name must hold no blanks or quotes.
Terminal::Terminal(const std::string& folder)
    : m_folder(folder), m_socket(folder + "/tmux.socket"), m_statusFile(folder + "/tty.status"),
      m_bellFile(folder + "/tty.bells")
{
    pgpkw::test::WriteFile(folder + "/tmux.conf", "set -g default-terminal screen\n"
                                                  "set -g status off\n"
                                                  "set -g monitor-bell on\n"
                                                  "set -g bell-action any\n"
                                                  "set-hook -g alert-bell 'run-shell \"echo bell >> " +
                                                      m_bellFile + "\"'\n");
    pgpkw::test::WriteFile(folder + "/run.sh", kRunScript, 0755);
    pgpkw::test::WriteFile(folder + "/job.sh", kJobScript, 0755);
}

// Ending the server also ends the pane, where the script would otherwise sleep on for an hour.
Terminal::~Terminal()
{
    if (m_started)
        Tmux({"kill-server"});
}

// The socket in the test's folder keeps this server apart from any other tmux on the machine.
// `arguments` must not be empty: its first word is the tmux command, named in the error.
std::string Terminal::Tmux(const std::vector<std::string>& arguments) const
{
    pgpkw::test::ProcessRequest request;
    request.argv = {pgpkw::test::FindOnPath("tmux"), "-S", m_socket, "-f", m_folder + "/tmux.conf"};
    request.argv.insert(request.argv.end(), arguments.begin(), arguments.end());
    request.environment = {"PATH=/usr/bin:/bin", "HOME=" + m_folder, "TERM=screen"};
    pgpkw::test::ProcessResult result = pgpkw::test::RunProcess(request);
    // The destructor sends kill-server, and an exception from there would end the test program.
    if (result.exitCode != 0 && arguments.front() != "kill-server")
        throw std::runtime_error("tmux " + arguments.front() + " failed: " + result.err);
    return result.out;
}

void Terminal::Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment, Input input)
{
    // tmux hands this one string to a shell, hence the quoting of each word. env -i drops what the
    // tmux server would pass on, so the program sees TERM and the given NAME=value entries.
    std::string command = "exec env -i TERM=screen";
    for (const std::string& entry : environment)
        command += " " + Quote(entry);
    if (input == Input::Job)
        command += " " + Quote(m_folder + "/job.sh") + " " + Quote(m_statusFile) + " " + Quote(ContinueFile());
    else
        command += " " + Quote(m_folder + "/run.sh") + " " + Quote(m_statusFile);
    // Must directly follow the status file: run.sh looks for it as the first word after its shift.
    if (input == Input::DevNull)
        command += " --null-input";
    for (const std::string& word : argv)
        command += " " + Quote(word);
    Tmux({"new-session", "-d", "-x", std::to_string(kColumns), "-y", std::to_string(kRows), command});
    // Reached only when new-session succeeded, as Tmux throws otherwise.
    m_started = true;
}

void Terminal::Press(const std::string& key)
{
    Tmux({"send-keys", key});
}

// With -l tmux takes the text literally: "Enter" is typed as five letters, where Press would send
// the key.
void Terminal::Type(const std::string& text)
{
    Tmux({"send-keys", "-l", text});
}

void Terminal::Resize(int columns, int rows)
{
    Tmux({"resize-window", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

bool Terminal::JobStopped() const
{
    // The shell, env and the script replace one another by exec, so the pane's pid is that of the
    // script's shell and the job is its direct child.
    pid_t shell = std::atoi(Tmux({"display-message", "-p", "#{pane_pid}"}).c_str());
    for (pid_t pid : pgpkw::test::ListedProcesses()) {
        std::optional<pgpkw::test::ProcessStatus> status = pgpkw::test::ReadProcessStatus(pid);
        if (status && status->parent == shell && status->state == "T")
            return true;
    }
    return false;
}

// job.sh polls for this file, removes it and resumes the job. Call it once JobStopped() is true: a
// file made earlier would release the next stop at once.
void Terminal::ContinueJob() const
{
    pgpkw::test::WriteFile(ContinueFile(), "");
}

std::vector<std::string> Terminal::Lines() const
{
    std::istringstream screen(Tmux({"capture-pane", "-p"}));
    std::vector<std::string> lines;
    for (std::string line; std::getline(screen, line);)
        lines.push_back(line);
    return lines;
}

std::string Terminal::ScreenWithAttributes() const
{
    return Tmux({"capture-pane", "-p", "-e"});
}

// Row first, then column, both from 0, the order that Find uses.
std::pair<int, int> Terminal::Cursor() const
{
    std::istringstream position(Tmux({"display-message", "-p", "#{cursor_y} #{cursor_x}"}));
    int row = -1;
    int column = -1;
    position >> row >> column;
    return {row, column};
}

int Terminal::Bells() const
{
    std::istringstream bells(pgpkw::test::ReadFile(m_bellFile));
    int count = 0;
    for (std::string line; std::getline(bells, line);)
        ++count;
    return count;
}

// Returns the last screen read even when time runs out, so the caller must still check it for what
// it waited for.
std::vector<std::string> Terminal::WaitFor(const std::function<bool(const std::vector<std::string>&)>& condition) const
{
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    std::vector<std::string> lines = Lines();
    while (!condition(lines) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kPollInterval);
        lines = Lines();
    }
    return lines;
}

std::vector<std::string> Terminal::WaitForText(const std::string& text) const
{
    return WaitFor([&](const std::vector<std::string>& lines) { return ScreenHolds(lines, text); });
}

std::optional<int> Terminal::WaitForExit(std::chrono::milliseconds patience) const
{
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        std::string status = pgpkw::test::ReadFile(m_statusFile);
        // The script's redirection creates the file before echo fills it, so only a line end shows
        // that the number is whole: "130\n" gives 130.
        if (!status.empty() && status.back() == '\n')
            return std::stoi(status);
        std::this_thread::sleep_for(kPollInterval);
    }
    return std::nullopt;
}

// The topmost match, and the leftmost in its row: "ab" in {"x", "cab"} gives {1, 1}. The column
// counts bytes, and text that wraps onto the next row is not found.
std::pair<int, int> Find(const std::vector<std::string>& lines, const std::string& text)
{
    for (std::size_t row = 0; row < lines.size(); ++row) {
        std::size_t column = lines[row].find(text);
        if (column != std::string::npos)
            return {static_cast<int>(row), static_cast<int>(column)};
    }
    return {-1, -1};
}

bool ScreenHolds(const std::vector<std::string>& lines, const std::string& text)
{
    return Find(lines, text).first >= 0;
}

}  // namespace host
