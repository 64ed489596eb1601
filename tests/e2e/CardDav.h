// A CardDAV server of the test's own, as a child process on a free loopback port with
// its storage in the test's folder and no logins: Radicale (its configuration left
// empty, so the system's is never read) or xandikos (with its default address book).
// Each serves one address book at collectionUrl(), which Radicale gets by MKCOL.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "e2e/Tmux.h"

namespace norvella::e2e {

inline int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

inline bool Accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

enum class CardDavKind { kRadicale, kXandikos };

class PrivateCardDav {
 public:
  PrivateCardDav(CardDavKind kind, const std::string& storage) : port_(FreePort()) {
    const std::string port = std::to_string(port_);
    const std::string hosts = "127.0.0.1:" + port;
    pid_ = ::fork();
    if (pid_ == 0) {
      // Their request logs would only crowd the test's output.
      const int quiet = ::open("/dev/null", O_WRONLY);
      ::dup2(quiet, STDOUT_FILENO);
      ::dup2(quiet, STDERR_FILENO);
      if (kind == CardDavKind::kRadicale) {
        ::execlp("radicale", "radicale", "--server-hosts", hosts.c_str(), "--storage-filesystem-folder",
                 storage.c_str(), "--auth-type", "none", "--config", "", static_cast<char*>(nullptr));
      } else {
        ::execlp("xandikos", "xandikos", "--defaults", "-d", storage.c_str(), "-l", "127.0.0.1", "-p",
                 port.c_str(), static_cast<char*>(nullptr));
      }
      ::_exit(127);
    }
    // Waiting for the port to take connections is waiting for the server to be ready.
    for (int k = 0; k < 400 && !Accepts(port_); ++k)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    const std::string root = "http://127.0.0.1:" + port + "/";
    if (kind == CardDavKind::kXandikos) {
      url_ = root + "user/contacts/addressbook/";
    } else {
      url_ = root + "norvella/contacts/";
      const std::string body =
          "<?xml version=\"1.0\"?><mkcol xmlns=\"DAV:\" "
          "xmlns:C=\"urn:ietf:params:xml:ns:carddav\"><set><prop>"
          "<resourcetype><collection/><C:addressbook/></resourcetype></prop></set></mkcol>";
      // The user's own collection appears at the user's first request.
      const std::string curl = "curl -sf --noproxy '*' -u norvella:unused -o /dev/null ";
      made_ = std::system((curl + "-X PROPFIND -H 'Depth: 0' " + Quote(root + "norvella/")).c_str()) == 0 &&
              std::system((curl + "-X MKCOL -H 'Content-Type: application/xml' --data " + Quote(body) + " " +
                           Quote(url_))
                              .c_str()) == 0;
    }
  }
  ~PrivateCardDav() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  PrivateCardDav(const PrivateCardDav&) = delete;
  PrivateCardDav& operator=(const PrivateCardDav&) = delete;

  bool up() const { return made_ && Accepts(port_); }
  int port() const { return port_; }
  // The address book, ending in "/".
  const std::string& collectionUrl() const { return url_; }

 private:
  int port_;
  pid_t pid_ = -1;
  std::string url_;
  bool made_ = true;
};

}  // namespace norvella::e2e
