#include "platform/qt/QtRunningCopy.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

#include "platform/core/Exceptions.h"
#include "platform/files/FileLock.h"
#include "platform/files/RunningCopy.h"
#include "platform/framework/Dispatcher.h"
#include "platform/qt/QtInternal.h"
#include "platform/qt/QtMenus.h"

namespace fs = std::filesystem;

namespace {

// How long a start waits for the running copy to take the connection, and then to answer. A copy
// that is busy still answers within this, as its event loop runs at least every few ticks during
// long work; one that takes longer is taken to hang.
constexpr int kPeerConnectWaitMilliseconds = 2000;
constexpr int kPeerAnswerWaitMilliseconds = 5000;

std::unique_ptr<QLocalServer> gRunningCopyServer;
FilesReceiver gRunningCopyReceiver;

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

StartOutcome ServeLaterStarts(std::unique_ptr<QLocalServer> server, FilesReceiver received) {
  gRunningCopyServer = std::move(server);
  gRunningCopyReceiver = std::move(received);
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
  std::optional<CExclusiveLock> lock;
  try {
    lock.emplace(folder / kRunningCopyLockName, CExclusiveLock::Target::kFile);
  } catch (const CException_AC&) {
    return StartOutcome::kOnItsOwn;
  }
  const QString name = QString::fromStdString((folder / kRunningCopySocketName).string());
  auto server = std::make_unique<QLocalServer>();
  if (server->listen(name)) return ServeLaterStarts(std::move(server), std::move(received));
  if (server->serverError() != QAbstractSocket::AddressInUseError) return StartOutcome::kOnItsOwn;
  QLocalSocket peer;
  peer.connectToServer(name);
  if (peer.waitForConnected(kPeerConnectWaitMilliseconds)) {
    lock.reset();  // the decision is made: the next start may go on
    return request && SendRequest(peer, *request) ? StartOutcome::kHandedOver : StartOutcome::kOnItsOwn;
  }
  // No copy listens on the socket: a copy that was killed left it.
  if (peer.error() != QLocalSocket::ConnectionRefusedError && peer.error() != QLocalSocket::ServerNotFoundError)
    return StartOutcome::kOnItsOwn;
  QLocalServer::removeServer(name);
  if (server->listen(name)) return ServeLaterStarts(std::move(server), std::move(received));
  return StartOutcome::kOnItsOwn;
}

void QtStopServing() {
  if (gRunningCopyServer) gRunningCopyServer->close();
  gRunningCopyServer.reset();
  gRunningCopyReceiver = nullptr;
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
