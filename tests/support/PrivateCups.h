// A private print server for tests: cupsd run as a child in the foreground, its
// configuration, spool, logs and socket in a temporary folder, raw queues that print to
// /dev/null and keep every submitted document in the spool. Nothing of the system's
// print service is read or touched; clients reach this server through Socket(). And a
// server that never answers, for the waits on one.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace norvella::testing {

class PrivateCups {
 public:
  // Starts the server, waits for its socket and adds the queues.
  explicit PrivateCups(const std::vector<std::string>& queues);
  ~PrivateCups();
  PrivateCups(const PrivateCups&) = delete;
  PrivateCups& operator=(const PrivateCups&) = delete;

  const std::string& Socket() const { return socket_; }
  // The server's own configuration folder: as CUPS_SERVERROOT it keeps a client from
  // reading the system's client settings.
  const std::string& Folder() const { return folder_; }
  void SetDefault(const std::string& queue) const;
  // The queue stays but refuses new jobs.
  void Reject(const std::string& queue) const;

  struct Job {
    int id = 0;
    std::string name;    // job-name
    std::string media;   // media
    std::string format;  // document-format
  };
  // Every job the queue has seen, oldest first, as the server reports them (Get-Jobs).
  std::vector<Job> Jobs(const std::string& queue) const;
  // Where the server keeps the document of a job.
  std::string DocumentOf(int jobId) const;

 private:
  // Waits for the socket and adds the queues.
  void Serve(const std::vector<std::string>& queues);
  void Stop();
  std::string Run(const std::string& command) const;

  std::string folder_;
  std::string socket_;
  int pid_ = -1;
};

// A socket that is listened on and never accepted: connecting works, nothing answers.
class SilentServer {
 public:
  explicit SilentServer(const std::string& path);
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  // Waits until a client has connected (its connection waits to be accepted); false
  // after `timeout`.
  bool WaitForClient(std::chrono::milliseconds timeout) const;

 private:
  int fd_;
};

}  // namespace norvella::testing
