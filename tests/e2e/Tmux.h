// A private tmux server for end-to-end tests: one 80 x 25 pane running a shell in a
// fresh folder, keys sent with send-keys, the screen read with capture-pane. Each
// session has its own socket, so tests run side by side and never touch a user's tmux.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace norvella::e2e {

class TmuxSession {
 public:
  // Starts the server and a shell whose prompt is "$ " in a new temporary folder, with
  // TERM set to `term` inside the pane.
  explicit TmuxSession(const std::string& term = "tmux-256color", int columns = 80, int rows = 25);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  const std::string& folder() const { return folder_; }
  std::string File(const std::string& name) const { return folder_ + "/" + name; }

  // Types a line into the shell, followed by Enter.
  void Line(const std::string& text);
  // send-keys with tmux key names (each argument one key or text: "Home", "C-Left", "F1").
  void Keys(const std::vector<std::string>& keys);
  // send-keys -l: the text literally.
  void Text(const std::string& text);
  // Sends raw bytes to the pane as if the terminal had sent them (send-keys -H).
  void Bytes(const std::string& bytes);

  // The pane as text, one line per row (capture-pane -p).
  std::string Screen() const;
  std::vector<std::string> Rows() const;
  // Waits until the screen holds `text`; false after the timeout.
  bool WaitFor(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // Waits until `predicate(screen)` holds.
  template <typename Predicate>
  bool WaitUntil(Predicate predicate, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    do {
      if (predicate(Screen())) return true;
      Pause(std::chrono::milliseconds(40));
    } while (std::chrono::steady_clock::now() < end);
    return predicate(Screen());
  }

  // The pid of the process running in the pane's foreground (the program, while it runs).
  int ForegroundPid() const;

  // Runs a tmux command on this server and returns its output.
  std::string Tmux(const std::string& arguments) const;

  static void Pause(std::chrono::milliseconds time);
  // Waits up to three seconds for process `pid` to end; true when it has. Keys typed
  // before the program has ended would be read by the program rather than the shell.
  static bool WaitUntilEnded(int pid);

 private:
  std::string socket_;
  std::string folder_;
  std::string config_;
};

// Shell-quotes a text for sh.
std::string Quote(const std::string& text);

// The program under test.
std::string Binary();

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

}  // namespace norvella::e2e
