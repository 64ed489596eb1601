// What the benchmarks share: a temporary folder removed however the bench ends, reading
// a file once to warm the page cache, the seconds since a moment, the median of a few
// runs, and a reference tool (or the program itself) run as a child in the C locale with
// its time and peak memory.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/norvella-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string File(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void WarmCache(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> buffer(1 << 22);
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
  }
}

inline double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

struct ChildRun {
  double seconds = 0;
  double peakMegabytes = 0;
};

// Runs `argv` in `folder` (the current one when empty) with LC_ALL=C, standard input from
// `input` and standard output to `output` ("" for /dev/null each); ends the bench when the
// child cannot start or does not exit with `expectedStatus` (grep -c ends with 1 when it
// finds nothing).
inline ChildRun RunChild(const std::vector<std::string>& argv, const std::string& folder = "",
                         const std::string& input = "", const std::string& output = "",
                         int expectedStatus = 0) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.empty() ? "/dev/null" : input.c_str(),
                                   O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.empty() ? "/dev/null" : output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (std::strncmp(*variable, "LC_ALL=", 7) != 0) environment.emplace_back(*variable);
  }
  environment.emplace_back("LC_ALL=C");
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::vector<std::string> arguments = argv;
  std::vector<char*> args;
  for (std::string& argument : arguments) args.push_back(argument.data());
  args.push_back(nullptr);

  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int status = 0;
  rusage usage{};
  const bool ran = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) == 0 &&
                   ::wait4(pid, &status, 0, &usage) == pid;
  ChildRun run{SecondsSince(start), static_cast<double>(usage.ru_maxrss) / 1024.0};
  posix_spawn_file_actions_destroy(&actions);
  if (!ran || !WIFEXITED(status) || WEXITSTATUS(status) != expectedStatus) {
    std::fprintf(stderr, "%s did not run as expected (status %d)\n", argv[0].c_str(), status);
    std::exit(1);
  }
  return run;
}

inline int64_t FileSize(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? -1 : static_cast<int64_t>(size);
}

// The reference reader of the import benches: Python's csv module reading every row, as
// any program that takes the file in does.
constexpr const char* kPythonCsvReader =
    "import csv, sys\n"
    "rows = 0\n"
    "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
    "    for row in csv.reader(f):\n"
    "        rows += 1\n"
    "print(rows)\n";

}  // namespace bench
