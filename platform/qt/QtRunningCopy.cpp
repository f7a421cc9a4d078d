#include "platform/qt/QtRunningCopy.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/files/FileLock.h"
#include "platform/files/RunningCopy.h"
#include "platform/framework/Dispatcher.h"
#include "platform/qt/QtInternal.h"
#include "platform/qt/QtMenus.h"

namespace fs = std::filesystem;

namespace {

// How long a start waits for the running copy to take the connection, and then to answer. A copy
// answers from its event loop, which runs at least every few ticks during long work (a copy still
// starting holds the start lock until its loop first runs, so later starts wait for that on the
// lock); one that takes longer is taken to hang.
constexpr int kPeerConnectWaitMilliseconds = 2000;
constexpr int kPeerAnswerWaitMilliseconds = 5000;

std::unique_ptr<QLocalServer> gRunningCopyServer;
FilesReceiver gRunningCopyReceiver;
fs::path gRunningCopyFolder;
// The start lock of the serving copy, from its decision to serve until its event loop first runs
// (and while it stops serving).
std::optional<CExclusiveLock> gStartLock;

// A later start's connection: its request as the bytes arrive, then its confirmation.
struct CPendingRequest {
  std::string received;
  std::vector<fs::path> files;
  bool answered = false;
};

// The connections of later starts that are not done yet, oldest first. A start sends its request
// at once and confirms as soon as it has the answer, so only starts made at the same moment wait
// together; a client that never finishes would otherwise keep its connection, and up to a
// request's worth of bytes, for as long as it likes, and many of them would grow the program
// without limit. Past kMaxWaitingHandOvers the oldest is dropped (its start then runs on its own).
struct CWaitingStart {
  QLocalSocket* peer;
  std::shared_ptr<CPendingRequest> request;
};
std::list<CWaitingStart> gWaitingStarts;

void ForgetWaitingStart(const QLocalSocket* peer) {
  gWaitingStarts.remove_if([peer](const CWaitingStart& start) { return start.peer == peer; });
}

// Takes the bytes that have arrived. Once the request is whole it is answered; once the start
// confirms, the connection ends and the files are passed on. A damaged request, or anything but
// the confirmation after the answer, ends the connection and the request is dropped.
void TakeBytesFrom(QLocalSocket* peer, CPendingRequest& request) {
  if (!peer->isOpen() || peer->bytesAvailable() <= 0) return;  // ended here (abort) or nothing new
  const QByteArray chunk = peer->readAll();
  if (request.answered) {
    const bool confirmed = chunk.size() == 1 && chunk[0] == kOpenRequestConfirmed;
    const std::vector<fs::path> files = std::exchange(request.files, {});
    request.answered = false;  // nothing more is taken from this connection
    ForgetWaitingStart(peer);
    peer->abort();
    if (confirmed && gRunningCopyReceiver) gRunningCopyReceiver(files);
    return;
  }
  request.received.append(chunk.constData(), size_t(chunk.size()));
  switch (ReadOpenRequest(request.received, request.files)) {
    case OpenRequestState::kIncomplete:
      return;
    case OpenRequestState::kDamaged:
      request.received.clear();
      ForgetWaitingStart(peer);
      peer->abort();
      return;
    case OpenRequestState::kComplete:
      request.received.clear();
      request.answered = true;
      peer->write(&kOpenRequestAccepted, 1);
      peer->flush();
      return;
  }
}

// Reads a later start's request and confirmation as they arrive. A connection that ends before
// the confirmation (the start gave up waiting and runs on its own) opens nothing.
void TakeRequestsFrom(QLocalSocket* peer) {
  if (gWaitingStarts.size() >= kMaxWaitingHandOvers) {
    QLocalSocket* oldest = gWaitingStarts.front().peer;
    gWaitingStarts.pop_front();
    oldest->abort();
  }
  auto request = std::make_shared<CPendingRequest>();
  gWaitingStarts.push_back({peer, request});
  QObject::connect(peer, &QLocalSocket::readyRead, peer, [peer, request] { TakeBytesFrom(peer, *request); });
  QObject::connect(peer, &QLocalSocket::disconnected, peer, [peer, request] {
    // What arrived before the end still counts: a start confirms and ends at once.
    TakeBytesFrom(peer, *request);
    request->files.clear();
    ForgetWaitingStart(peer);
    peer->deleteLater();
  });
  TakeBytesFrom(peer, *request);
}

// The copy serves from now on. It keeps the start lock until its event loop first runs, so that a
// later start waits for a copy still starting rather than timing out on its answer.
StartOutcome ServeLaterStarts(std::unique_ptr<QLocalServer> server, FilesReceiver received, const fs::path& folder) {
  gRunningCopyServer = std::move(server);
  gRunningCopyReceiver = std::move(received);
  gRunningCopyFolder = folder;
  if (gStartLock) QTimer::singleShot(0, gRunningCopyServer.get(), [] { gStartLock.reset(); });
  QObject::connect(gRunningCopyServer.get(), &QLocalServer::newConnection, gRunningCopyServer.get(), [] {
    while (QLocalSocket* peer = gRunningCopyServer->nextPendingConnection()) TakeRequestsFrom(peer);
  });
  return StartOutcome::kServing;
}

// Sends the request over a connection made and waits for the answer.
bool SendRequest(QLocalSocket& peer, const std::string& request) {
  peer.write(request.data(), qint64(request.size()));
  while (peer.bytesToWrite() > 0)
    if (!peer.waitForBytesWritten(kPeerAnswerWaitMilliseconds)) return false;
  char answer = 0;
  while (peer.bytesAvailable() == 0)
    if (!peer.waitForReadyRead(kPeerAnswerWaitMilliseconds)) return false;
  if (peer.read(&answer, 1) != 1 || answer != kOpenRequestAccepted) return false;
  // The answer came in time: the start confirms, and the copy opens the files. (A start that
  // gave up before it came sends nothing: the copy then drops the request.)
  peer.write(&kOpenRequestConfirmed, 1);
  while (peer.bytesToWrite() > 0)
    if (!peer.waitForBytesWritten(kPeerAnswerWaitMilliseconds)) return false;
  return true;
}

}  // namespace

StartOutcome QtHandOverOrServe(const fs::path& folder, const std::vector<fs::path>& files, FilesReceiver received) {
  QtStopServing();
  const std::optional<std::string> request = WriteOpenRequest(files);
  try {
    gStartLock.emplace(folder / kRunningCopyLockName, CExclusiveLock::Target::kFile);
  } catch (const CException_AC&) {
    return StartOutcome::kOnItsOwn;
  }
  // A start that does not serve lets the next start go on as soon as it has decided.
  ScopeGuard unlock([] {
    if (!gRunningCopyServer) gStartLock.reset();
  });
  const QString name = QString::fromStdString((folder / kRunningCopySocketName).string());
  auto server = std::make_unique<QLocalServer>();
  if (server->listen(name)) return ServeLaterStarts(std::move(server), std::move(received), folder);
  if (server->serverError() != QAbstractSocket::AddressInUseError) return StartOutcome::kOnItsOwn;
  QLocalSocket peer;
  peer.connectToServer(name);
  if (peer.waitForConnected(kPeerConnectWaitMilliseconds)) {
    gStartLock.reset();  // the decision is made: the next start may go on
    return request && SendRequest(peer, *request) ? StartOutcome::kHandedOver : StartOutcome::kOnItsOwn;
  }
  // No copy listens on the socket: a copy that was killed left it.
  if (peer.error() != QLocalSocket::ConnectionRefusedError && peer.error() != QLocalSocket::ServerNotFoundError)
    return StartOutcome::kOnItsOwn;
  QLocalServer::removeServer(name);
  if (server->listen(name)) return ServeLaterStarts(std::move(server), std::move(received), folder);
  return StartOutcome::kOnItsOwn;
}

void QtStopServing() {
  if (gRunningCopyServer) {
    // Closing removes the socket's file by its name: under the start lock, so that it cannot take
    // away the socket that a start deciding at this moment has just made in its place.
    if (!gStartLock) {
      try {
        gStartLock.emplace(gRunningCopyFolder / kRunningCopyLockName, CExclusiveLock::Target::kFile);
      } catch (const CException_AC&) {
        // The lock file cannot be opened: close as before.
      }
    }
    gRunningCopyServer->close();
  }
  // The connections still waiting go with the server, which owns them.
  gWaitingStarts.clear();
  gRunningCopyServer.reset();
  gRunningCopyReceiver = nullptr;
  gStartLock.reset();
}

HandOverBacklog QtHandOverBacklog() {
  HandOverBacklog backlog;
  for (const CWaitingStart& start : gWaitingStarts) {
    ++backlog.connections;
    backlog.bytes += start.request->received.size();
    for (const fs::path& file : start.request->files) backlog.bytes += file.native().size();
  }
  return backlog;
}

void QtBringProgramToFront() {
  QWidget* main = GetQtMenuBarHost() != nullptr ? GetQtMenuBarHost()->GetMainWindow() : nullptr;
  if (main != nullptr && main->isVisible()) main->raise();
  // A posed dialog or alert stays in front of the windows behind it, which wait for it.
  TDispatcher* dispatcher = TDispatcher::Get();
  TWindow* front = dispatcher == nullptr                             ? nullptr
                   : dispatcher->GetFrontModalWindow() != nullptr ? dispatcher->GetFrontModalWindow()
                                                                    : dispatcher->GetFrontWindow();
  QWidget* target = front != nullptr ? QtWidgetOf(front) : main;
  if (target == nullptr || !target->isVisible()) return;
  if (target->isMinimized()) target->setWindowState(target->windowState() & ~Qt::WindowMinimized);
  target->raise();
  target->activateWindow();
}
