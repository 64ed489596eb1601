/*
 * Runs a cupsd of the test's own on a Unix socket, with its configuration, spool and logs in one
 * temporary folder, and drives it with the CUPS command-line tools. The constructor writes the
 * configuration, forks the server, waits until it takes connections and then adds the queues; only
 * after that can jobs be sent or listed. Every command goes through one helper that turns a
 * failing exit into an exception with the output. Stopping ends the server before its folder is
 * removed. A second, much smaller server accepts nothing and serves tests of a client left without
 * an answer.
 */
#include "support/PrivateCups.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace norvella::testing {
namespace {

void Write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path);
}

// Makes one shell word of any text. A single quote cannot stand inside single quotes, so it closes
// them, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A socket path in a printer URI: every "/" as %2F.
std::string UriHost(const std::string& socket) {
  // A bare "/" would end the host part of the URI, so /tmp/a.sock becomes %2Ftmp%2Fa.sock.
  std::string host;
  for (char c : socket) host += c == '/' ? std::string("%2F") : std::string(1, c);
  return host;
}

// Splits one CSV row. Quotes are dropped and a separator between them is kept as text: 7,"a,b",,x
// gives the four fields 7, a,b, an empty one and x.
std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == separator && !quoted) {
      fields.push_back(field);
      field.clear();
    } else {
      field += c;
    }
  }
  // The last field has no separator after it; an empty line therefore gives one empty field.
  fields.push_back(field);
  return fields;
}

}  // namespace

PrivateCups::PrivateCups(const std::vector<std::string>& queues) {
  char pattern[] = "/tmp/norvella-cups-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  folder_ = pattern;
  // cupsd wants its folders reachable by its group; mkdtemp made this one 0700.
  ::chmod(folder_.c_str(), 0755);
  socket_ = folder_ + "/cups.sock";
  // These are the folders the two configuration files name, made before the server starts.
  for (const char* sub : {"spool", "cache", "state", "temp", "log"}) {
    std::filesystem::create_directory(folder_ + "/" + sub);
  }
  // The two Preserve settings keep finished jobs listed for Jobs and their documents in the spool
  // for DocumentOf. "JobPrivateValues none" keeps job attributes such as the name visible to
  // whoever asks.
  Write(folder_ + "/cupsd.conf", "Listen " + socket_ +
                                     "\n"
                                     "LogLevel warn\n"
                                     "WebInterface No\n"
                                     "Browsing No\n"
                                     "PreserveJobFiles Yes\n"
                                     "PreserveJobHistory Yes\n"
                                     "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                     "<Policy default>\n"
                                     "  JobPrivateAccess all\n  JobPrivateValues none\n"
                                     "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
                                     "  <Limit All>\n    Order deny,allow\n    Allow all\n  </Limit>\n"
                                     "</Policy>\n");
  // The scheduler refuses to run its jobs as root: it keeps its default user, with the
  // lp group owning the spool.
  Write(folder_ + "/cups-files.conf",
        "ServerRoot " + folder_ + "\nRequestRoot " + folder_ + "/spool\nCacheDir " + folder_ +
            "/cache\nStateDir " + folder_ + "/state\nTempDir " + folder_ + "/temp\nAccessLog " + folder_ +
            "/log/access_log\nErrorLog " + folder_ + "/log/error_log\nPageLog " + folder_ +
            "/log/page_log\n"
            "ServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
            "FileDevice Yes\nGroup lp\nSystemGroup root\n");
  // Named strings, because argv holds pointers into them that must stay valid until the child's
  // execv.
  const std::string conf = folder_ + "/cupsd.conf";
  const std::string files = folder_ + "/cups-files.conf";
  const std::string out = folder_ + "/log/cupsd.out";
  const char* argv[] = {"cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr};
  // Taken before the fork, for the child to compare with its own parent.
  const int parent = ::getpid();
  // The close-on-exec flag is not copied by dup2, so the server keeps this file as its descriptors
  // 1 and 2 but not the extra one.
  const int output = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  pid_ = ::fork();
  if (pid_ == 0) {
    // A test killed before it could stop the server takes the server with it.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the test died before the prctl took effect, no signal would ever come; a changed parent
    // shows that case, and the child leaves.
    if (::getppid() != parent) ::_exit(1);
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    ::dup2(output, 1);
    ::dup2(output, 2);
    ::execv("/usr/sbin/cupsd", const_cast<char**>(argv));
    ::_exit(127);
  }
  if (output >= 0) ::close(output);
  if (pid_ < 0) throw std::runtime_error("cannot start cupsd");
  // A constructor that throws gets no destructor call, so a failed start has to stop the server
  // and remove the folder here.
  try {
    Serve(queues);
  } catch (...) {
    Stop();
    throw;
  }
}

void PrivateCups::Serve(const std::vector<std::string>& queues) {
  const std::string out = folder_ + "/log/cupsd.out";
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The socket's name is there from its bind; the server takes connections from its
  // listen on, so the wait is for a connection that is taken.
  const auto accepting = [this] {
    // Each attempt uses a fresh socket and closes it at once; only whether the connect succeeded
    // matters.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // One byte less than the array, so that the zeroed address keeps its terminating null.
    socket_.copy(address.sun_path, sizeof address.sun_path - 1);
    const bool connected =
        fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) ::close(fd);
    return connected;
  };
  while (!accepting()) {
    // The wait gives up after ten seconds, or as soon as waitpid finds that the server has exited.
    if (std::chrono::steady_clock::now() > end || ::waitpid(pid_, nullptr, WNOHANG) == pid_) {
      throw std::runtime_error("cupsd did not start: " + Run("cat " + Quote(out) + " " + Quote(folder_) +
                                                             "/log/error_log 2>/dev/null"));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  for (const std::string& queue : queues) {
    // The queue's device is /dev/null, so printed output vanishes; tests look at the document kept
    // in the spool. -E after -p enables the queue and lets it accept jobs.
    Run("/usr/sbin/lpadmin -h " + Quote(socket_) + " -p " + Quote(queue) + " -E -v file:///dev/null");
  }
}

PrivateCups::~PrivateCups() {
  Stop();
}

// Called by the destructor and by a constructor that fails. The server is waited for before its
// folder is removed, so it no longer writes there.
void PrivateCups::Stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    // Marks the server as gone, so that another call sends no signal to a process number that may
    // belong to someone else by then.
    pid_ = -1;
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::string PrivateCups::Run(const std::string& command) const {
  // The command's error output joins its normal output, so the exception below can show both.
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("popen failed");
  std::string output;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  // pclose waits for the shell and returns its wait status, not the plain exit code, hence the two
  // macros. A command ended by a signal counts as failed too.
  const int status = ::pclose(pipe);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("failed: " + command + "\n" + output);
  }
  return output;
}

void PrivateCups::SetDefault(const std::string& queue) const {
  Run("/usr/sbin/lpadmin -h " + Quote(socket_) + " -d " + Quote(queue));
}

void PrivateCups::Reject(const std::string& queue) const {
  Run("/usr/sbin/cupsreject -h " + Quote(socket_) + " " + Quote(queue));
}

// Asks the server itself through ipptool, with a request file written anew for each call.
// "which-jobs all" includes finished jobs, which the default would leave out.
std::vector<PrivateCups::Job> PrivateCups::Jobs(const std::string& queue) const {
  const std::string test = folder_ + "/get-jobs.test";
  Write(test,
        "{\n"
        "  OPERATION Get-Jobs\n"
        "  GROUP operation-attributes-tag\n"
        "  ATTR charset attributes-charset utf-8\n"
        "  ATTR naturalLanguage attributes-natural-language en\n"
        "  ATTR uri printer-uri $uri\n"
        "  ATTR keyword which-jobs all\n"
        "  ATTR keyword requested-attributes job-id,job-name,media,document-format\n"
        "  STATUS successful-ok\n"
        "  DISPLAY job-id\n  DISPLAY job-name\n  DISPLAY media\n  DISPLAY document-format\n"
        "}\n");
  // The -c option prints the displayed attributes as CSV, with a header row first.
  std::istringstream rows(
      Run("ipptool -c " + Quote("ipp://" + UriHost(socket_) + "/printers/" + queue) + " " + Quote(test)));
  std::vector<Job> jobs;
  std::string row;
  std::getline(rows, row);  // the header
  while (std::getline(rows, row)) {
    const std::vector<std::string> fields = Split(row, ',');
    // The four fields come in the order of the DISPLAY lines, which is also the order in which Job
    // is filled; a change to one must be made to the other.
    if (fields.size() != 4) throw std::runtime_error("unexpected Get-Jobs row: " + row);
    jobs.push_back({std::stoi(fields[0]), fields[1], fields[2], fields[3]});
  }
  // Get-Jobs lists the newest first.
  std::sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.id < b.id; });
  return jobs;
}

std::string PrivateCups::DocumentOf(int jobId) const {
  char name[32];
  // The spool names a document by its job number, padded to five digits, and its place in the job:
  // job 7 gives d00007-001, its first document.
  std::snprintf(name, sizeof name, "/spool/d%05d-001", jobId);
  return folder_ + name;
}

// Listens but never accepts. The kernel completes a client's connect from the backlog of 8, so the
// client believes it has a server and then waits for a reply that does not come.
SilentServer::SilentServer(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 8) != 0) {
    throw std::runtime_error("cannot listen on " + path);
  }
}

SilentServer::~SilentServer() {
  ::close(fd_);
}

// Returns true once a connection is pending. It stays in the queue unaccepted, so a later call
// with time left finds it again.
bool SilentServer::WaitForClient(std::chrono::milliseconds timeout) const {
  pollfd pending{fd_, POLLIN, 0};
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Worked out anew in each round, so that a poll interrupted by a signal does not lengthen the
    // total wait. With a timeout of zero the answer is false without a poll.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    const int ready = ::poll(&pending, 1, static_cast<int>(left));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

}  // namespace norvella::testing
