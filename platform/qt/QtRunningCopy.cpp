#include "platform/qt/QtRunningCopy.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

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

// Reads a later start's request as its bytes arrive; once it is whole, answers and passes the
// files on. A damaged request ends the connection.
void TakeRequestsFrom(QLocalSocket* peer) {
  auto received = std::make_shared<std::string>();
  QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
  QObject::connect(peer, &QLocalSocket::readyRead, peer, [peer, received] {
    const QByteArray chunk = peer->readAll();
    received->append(chunk.constData(), size_t(chunk.size()));
    std::vector<fs::path> files;
    switch (ReadOpenRequest(*received, files)) {
      case OpenRequestState::kIncomplete:
        return;
      case OpenRequestState::kDamaged:
        received->clear();
        peer->abort();
        return;
      case OpenRequestState::kComplete:
        received->clear();
        peer->write(&kOpenRequestAccepted, 1);
        peer->flush();
        peer->disconnectFromServer();
        if (gRunningCopyReceiver) gRunningCopyReceiver(files);
        return;
    }
  });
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
  return peer.read(&answer, 1) == 1 && answer == kOpenRequestAccepted;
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
  gRunningCopyServer.reset();
  gRunningCopyReceiver = nullptr;
  gStartLock.reset();
}

void QtBringProgramToFront() {
  QWidget* main = GetQtMenuBarHost() != nullptr ? GetQtMenuBarHost()->GetMainWindow() : nullptr;
  if (main != nullptr && main->isVisible()) main->raise();
  TWindow* front = TDispatcher::Get() != nullptr ? TDispatcher::Get()->GetFrontWindow() : nullptr;
  QWidget* target = front != nullptr ? QtWidgetOf(front) : main;
  if (target == nullptr || !target->isVisible()) return;
  if (target->isMinimized()) target->setWindowState(target->windowState() & ~Qt::WindowMinimized);
  target->raise();
  target->activateWindow();
}
