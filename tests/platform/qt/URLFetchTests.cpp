// The Qt layer's fetcher against a small HTTP server on the loopback address: the body of a
// good answer, and a failure that says why (the server's error, no connection) rather than one
// number for every failure.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/framework/LaunchServices.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtURLFetch.h"

namespace {

// Listens on 127.0.0.1 (a port of the system's choosing) and answers each of the given number of
// connections with the canned reply after reading the request's head.
class CLoopbackServer {
 public:
  CLoopbackServer(std::string reply, int connections) : fReply(std::move(reply)) {
    fSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fSocket < 0 || ::bind(fSocket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(fSocket, 4) != 0 || ::getsockname(fSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    fPort = ntohs(address.sin_port);
    fThread = std::thread([this, connections] {
      for (int i = 0; i < connections; ++i) {
        const int client = ::accept(fSocket, nullptr, nullptr);
        if (client < 0) return;
        std::string request;
        char buffer[1024];
        while (request.find("\r\n\r\n") == std::string::npos) {
          const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
          if (n <= 0) break;
          request.append(buffer, size_t(n));
        }
        ::send(client, fReply.data(), fReply.size(), MSG_NOSIGNAL);
        ::close(client);
      }
    });
  }
  ~CLoopbackServer() {
    if (fThread.joinable()) fThread.join();
    if (fSocket >= 0) ::close(fSocket);
  }
  std::string Address(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(fPort) + path; }
  int Port() const { return fPort; }

 private:
  std::string fReply;
  int fSocket = -1;
  int fPort = 0;
  std::thread fThread;
};

std::string Reply(const std::string& status, const std::string& body) {
  return "HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

TEST(QtURLFetch, AGoodAnswerGivesItsBodyAndAFailureSaysWhatFailed) {
  InitQtPlatformForTests();
  std::string data;
  {
    CLoopbackServer server(Reply("200 OK", "<plist/>"), 1);
    ASSERT_NE(server.Port(), 0);
    EXPECT_EQ(QtFetchURL(server.Address("/info.plist"), data), noErr);
    EXPECT_EQ(data, "<plist/>");
  }
  for (const char* status : {"404 Not Found", "500 Internal Server Error", "503 Service Unavailable"}) {
    CLoopbackServer server(Reply(status, "no"), 1);
    EXPECT_EQ(QtFetchURL(server.Address("/info.plist"), data), kURLServerErr) << status;
    EXPECT_TRUE(data.empty());
  }
  // Nobody listens on the port any more: no connection.
  int closedPort = 0;
  {
    CLoopbackServer server(Reply("200 OK", ""), 0);
    closedPort = server.Port();
  }
  EXPECT_EQ(QtFetchURL("http://127.0.0.1:" + std::to_string(closedPort) + "/", data), kURLNetworkErr);
  // Addresses the fetcher does not take.
  EXPECT_EQ(QtFetchURL("ftp://127.0.0.1/x", data), paramErr);
  EXPECT_EQ(QtFetchURL("not an address", data), paramErr);
}

}  // namespace
