/*
 * Runs a shell in a detached tmux session of its own, so that a test can type into a real terminal
 * and read back what it shows. Each session keeps its socket, configuration and home in one fresh
 * temporary folder, apart from any tmux the user has running. Input and screen reads go through
 * Tmux(), which builds a shell command line and hands it to Run(). Typing does not wait for the
 * program's answer, so tests wait for a text on the screen before they go on.
 */
#include "e2e/Tmux.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace norvella::e2e {

namespace {

// Returns what the command wrote to stdout and drops its exit status. popen passes the string to a
// shell, so callers quote their arguments.
std::string Run(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run: " + command);
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  ::pclose(pipe);
  return output;
}

}  // namespace

// Inside single quotes the shell takes everything literally but the quote itself, which is closed,
// escaped and reopened: it's becomes 'it'\''s'. Quoted text can be quoted again for a nested
// shell.
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string Binary() {
  return NORVELLA_BINARY;
}

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

TmuxSession::TmuxSession(const std::string& term, int columns, int rows) {
  char pattern[] = "/tmp/norvella-e2e-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  folder_ = pattern;
  socket_ = folder_ + "/tmux.sock";
  config_ = folder_ + "/tmux.conf";
  WriteFile(config_,
            "set -g status off\n"
            "set -g default-terminal " +
                term +
                "\n"
                "set -g escape-time 0\n"
                "set -g history-limit 0\n");
  // The leak checker's suppressions (set for sanitizer builds) reach the programs run in the pane.
  const char* leakOptions = std::getenv("LSAN_OPTIONS");
  // env -i keeps the developer's own environment out of the pane. The prompt set here is the "$"
  // awaited below.
  const std::string shell = "env -i PATH=/usr/bin:/bin HOME=" + Quote(folder_) +
                            " LANG=C.UTF-8 TERM=" + term +
                            (leakOptions ? " LSAN_OPTIONS=" + Quote(leakOptions) : "") + " PS1='$ ' sh";
  Tmux("new-session -d -s e2e -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " -c " +
       Quote(folder_) + " " + Quote(shell));
  if (!WaitFor("$")) throw std::runtime_error("the shell in tmux did not start");
}

TmuxSession::~TmuxSession() {
  // The server goes first, since its socket and the shell's home lie in the folder.
  Tmux("kill-server");
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::string TmuxSession::Tmux(const std::string& arguments) const {
  return Run("tmux -S " + Quote(socket_) + " -f " + Quote(config_) + " " + arguments + " 2>&1");
}

void TmuxSession::Line(const std::string& text) {
  Text(text);
  Keys({"Enter"});
}

void TmuxSession::Keys(const std::vector<std::string>& keys) {
  std::string arguments = "send-keys -t e2e";
  for (const auto& key : keys) {
    arguments += " ";
    arguments += Quote(key);
  }
  Tmux(arguments);
}

void TmuxSession::Text(const std::string& text) {
  // With -l tmux types the words as they are; without it, "Enter" would be the key.
  Tmux("send-keys -t e2e -l " + Quote(text));
}

void TmuxSession::Bytes(const std::string& bytes) {
  std::string arguments = "send-keys -t e2e -H";
  char hex[4];
  // Unsigned, so that 0x81 prints as 81 and not sign-extended as ffffff81.
  for (unsigned char c : bytes) {
    std::snprintf(hex, sizeof hex, "%02x", c);
    arguments += " ";
    arguments += hex;
  }
  Tmux(arguments);
}

std::string TmuxSession::Screen() const {
  return Tmux("capture-pane -p -t e2e");
}

std::vector<std::string> TmuxSession::Rows() const {
  std::vector<std::string> rows;
  std::istringstream in(Screen());
  std::string line;
  while (std::getline(in, line)) rows.push_back(line);
  return rows;
}

bool TmuxSession::WaitFor(const std::string& text, std::chrono::milliseconds timeout) const {
  return WaitUntil([&](const std::string& screen) { return screen.find(text) != std::string::npos; },
                   timeout);
}

int TmuxSession::ForegroundPid() const {
  const std::string shellPid = Tmux("display-message -p -t e2e '#{pane_pid}'");
  const int parent = std::atoi(shellPid.c_str());
  // The program is the shell's child: the process whose parent is the shell.
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::istringstream stat(ReadFile(entry.path() / "stat"));
    std::string pid, command, state;
    int ppid = 0;
    // The command may hold spaces; it ends at the last ')'.
    std::string all = stat.str();
    // For "812 (a) b) S 700 ..." the last ')' leaves "S 700 ...", so the parent is 700. A process
    // that ended meanwhile reads as empty and is skipped.
    const size_t close = all.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(all.substr(close + 2));
    rest >> state >> ppid;
    if (ppid == parent) return std::atoi(name.c_str());
  }
  return 0;
}

bool TmuxSession::WaitUntilEnded(int pid) {
  for (int wait = 0; wait < 150; ++wait) {
    // Signal 0 only asks whether the process exists; 150 waits of 20 ms give it about 3 seconds.
    if (::kill(pid, 0) != 0) return true;
    Pause(std::chrono::milliseconds(20));
  }
  return false;
}

void TmuxSession::Pause(std::chrono::milliseconds time) {
  std::this_thread::sleep_for(time);
}

}  // namespace norvella::e2e
