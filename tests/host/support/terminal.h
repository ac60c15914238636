// A terminal for kwhost's tty UI: a private tmux server (its own socket in
// the test's folder) with one 80 x 24 pane that runs one command with an
// exact environment. Tests type into it, press keys, read the screen and the
// cursor, count bells, and wait for the command's exit status.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace host {

class Terminal {
public:
    static constexpr int kColumns = 80;
    static constexpr int kRows = 24;

    explicit Terminal(const std::string& folder);
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    ~Terminal();

    // Job: the terminal, the command run as a job of a job-control shell.
    enum class Input { Terminal, DevNull, Job };
    void Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               Input input = Input::Terminal);

    // tmux key names: "Enter", "Tab", "BTab", "Escape", "M-a", "Down", "NPage", ...
    void Press(const std::string& key);
    // Literal text, typed key by key.
    void Type(const std::string& text);
    // For Input::Job: whether the job is stopped (Ctrl-Z has acted), and
    // its `fg`.
    bool JobStopped() const;
    void ContinueJob() const;
    // The terminal takes a new size, as when the user drags its window.
    void Resize(int columns, int rows);

    std::vector<std::string> Lines() const;
    // The screen with its attributes as escape sequences.
    std::string ScreenWithAttributes() const;
    std::pair<int, int> Cursor() const;  // row, column
    int Bells() const;

    // Waits until the screen satisfies `condition` (10 s at most); the lines
    // it saw last.
    std::vector<std::string> WaitFor(const std::function<bool(const std::vector<std::string>&)>& condition) const;
    std::vector<std::string> WaitForText(const std::string& text) const;
    // The command's exit status, once it has ended (within `patience`).
    std::optional<int> WaitForExit(std::chrono::milliseconds patience = std::chrono::seconds(10)) const;

private:
    std::string Tmux(const std::vector<std::string>& arguments) const;
    std::string ContinueFile() const { return m_folder + "/tty.continue"; }

    std::string m_folder;
    std::string m_socket;
    std::string m_statusFile;
    std::string m_bellFile;
    bool m_started = false;
};

// The row of the first line holding `text`, and the column where it starts;
// -1, -1 when no line holds it.
std::pair<int, int> Find(const std::vector<std::string>& lines, const std::string& text);
bool ScreenHolds(const std::vector<std::string>& lines, const std::string& text);

}  // namespace host
