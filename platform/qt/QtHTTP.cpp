#include "platform/qt/QtHTTP.h"

#include <QCoreApplication>
#include <QDir>
#include <QIODevice>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

namespace {

// What the main thread and the network thread share about one transfer.
struct CTransferState {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  CHTTPResult result;
  std::atomic<bool> cancelRequested{false};
};

std::mutex gTrustMutex;
QList<QSslCertificate> gTrusted;

// The authorities that the environment names, as OpenSSL reads SSL_CERT_FILE and SSL_CERT_DIR.
struct CEnvironmentAuthorities {
  bool systemStore = true;  // false when both variables stand in for the system's places
  QList<QSslCertificate> named;
};

// Says on standard error what a variable gave, so that a site's setting can be checked.
void LogAuthorities(const char* variable, const QString& place, qsizetype count) {
  std::fprintf(stderr, "Quillon: %s %s: %lld certificate authorit%s\n", variable, place.toLocal8Bit().constData(),
               static_cast<long long>(count), count == 1 ? "y" : "ies");
}

// The certificates of a folder under the names OpenSSL looks them up by: the hash of the subject
// as eight hexadecimal digits, a dot and a number ("openssl rehash" and c_rehash make them).
QList<QSslCertificate> HashedCertificatesOf(const QString& folder) {
  static const QRegularExpression hashed(QStringLiteral("^[0-9a-f]{8}\\.[0-9]+$"));
  const QDir dir(folder);
  QList<QSslCertificate> certificates;
  for (const QString& name : dir.entryList(QDir::Files | QDir::Readable, QDir::Name))
    if (hashed.match(name).hasMatch()) certificates += QSslCertificate::fromPath(dir.filePath(name), QSsl::Pem);
  return certificates;
}

CEnvironmentAuthorities ReadEnvironmentAuthorities() {
  CEnvironmentAuthorities authorities;
  const char* file = std::getenv("SSL_CERT_FILE");
  const char* folders = std::getenv("SSL_CERT_DIR");
  const bool hasFile = file != nullptr && *file != 0;
  const bool hasFolders = folders != nullptr && *folders != 0;
  if (hasFile) {
    const QString path = QString::fromLocal8Bit(file);
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(path, QSsl::Pem);
    LogAuthorities("SSL_CERT_FILE", path, certificates.size());
    authorities.named += certificates;
  }
  if (hasFolders) {
    for (const QString& folder : QString::fromLocal8Bit(folders).split(u':', Qt::SkipEmptyParts)) {
      const QList<QSslCertificate> certificates = HashedCertificatesOf(folder);
      LogAuthorities("SSL_CERT_DIR", folder, certificates.size());
      authorities.named += certificates;
    }
  }
  authorities.systemStore = !(hasFile && hasFolders);
  return authorities;
}

// The authorities a connection trusts when the environment names some (the system's store, unless
// both variables replace it, and the named ones); none when it names none, and Qt's own default
// (the system's store) holds. Qt trusts the system's store only as long as no list of its own is
// given, so the list given holds the system's authorities too.
std::optional<QList<QSslCertificate>> AuthorityList(const CEnvironmentAuthorities& environment) {
  if (environment.named.isEmpty() && environment.systemStore) return std::nullopt;
  QList<QSslCertificate> list;
  if (environment.systemStore) list = QSslConfiguration::systemCaCertificates();
  list += environment.named;
  return list;
}

// The thread that runs every transfer, with its access manager (made and used only there).
class CNetworkThread {
 public:
  CNetworkThread() : fEnvironment(ReadEnvironmentAuthorities()) {
    fThread.setObjectName(QStringLiteral("Quillon network"));
    fThread.start();
    fContext = new QObject;
    fContext->moveToThread(&fThread);
  }
  ~CNetworkThread() {
    // The context and the manager belong to the thread: they are deleted there.
    QMetaObject::invokeMethod(
        fContext,
        [this] {
          delete fManager;
          fManager = nullptr;
          delete fContext;
        },
        Qt::BlockingQueuedConnection);
    fThread.quit();
    fThread.wait();
  }
  // Runs the function on the network thread.
  template <typename F>
  void Post(F&& function) {
    QMetaObject::invokeMethod(fContext, std::forward<F>(function), Qt::QueuedConnection);
  }
  QNetworkAccessManager& Manager() {
    if (fManager == nullptr) fManager = new QNetworkAccessManager;
    return *fManager;
  }
  const CEnvironmentAuthorities& Environment() const { return fEnvironment; }
  // On the network thread: the authorities a connection trusts when the environment names some
  // (the system's store, unless both variables replace it, and the named ones); none when it
  // names none, and Qt's own default (the system's store) holds.
  const std::optional<QList<QSslCertificate>>& Authorities() {
    if (!fAuthorities) fAuthorities = AuthorityList(fEnvironment);
    return fAuthorities;
  }

 private:
  const CEnvironmentAuthorities fEnvironment;
  std::optional<QList<QSslCertificate>> fAuthorities;
  QThread fThread;
  QObject* fContext = nullptr;
  QNetworkAccessManager* fManager = nullptr;
};

std::mutex gThreadMutex;
std::unique_ptr<CNetworkThread> gThread;

CNetworkThread& NetworkThread() {
  std::lock_guard lock(gThreadMutex);
  if (!gThread) gThread = std::make_unique<CNetworkThread>();
  return *gThread;
}

// The body of a POST, handed to the transport once. Qt sends a request again by itself when the
// connection closes before an answer; for a POST that would run the server's action again (a
// second search). Qt asks the body to start over before it sends it again: once any of it has
// been taken, that is refused (the transfer then ends with ContentReSendError), unless the server
// itself asked for the body again with a redirection that keeps the method (307, 308).
class COnceBody final : public QIODevice {
 public:
  explicit COnceBody(QByteArray bytes) : fBytes(std::move(bytes)) { open(QIODevice::ReadOnly); }
  bool isSequential() const override { return false; }
  qint64 size() const override { return fBytes.size(); }
  bool reset() override {
    if (fTaken > 0) {
      if (!fMayStartOver) return false;
      fMayStartOver = false;
      fTaken = 0;
    }
    return QIODevice::reset();
  }
  bool seek(qint64 position) override { return position >= fTaken && QIODevice::seek(position); }
  // An answer came: it may ask for the body once more.
  void Answered(int status) { fMayStartOver = status == 307 || status == 308; }

 protected:
  qint64 readData(char* data, qint64 most) override {
    const qint64 n = std::min(most, fBytes.size() - pos());
    if (n <= 0) return n == 0 ? 0 : -1;
    std::memcpy(data, fBytes.constData() + pos(), size_t(n));
    fTaken = std::max(fTaken, pos() + n);
    return n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QByteArray fBytes;
  qint64 fTaken = 0;  // how far the transport has read
  bool fMayStartOver = false;
};

HTTPFailure FailureOf(QNetworkReply::NetworkError error) {
  switch (error) {
    case QNetworkReply::HostNotFoundError:
      return HTTPFailure::kHostNotFound;
    case QNetworkReply::TimeoutError:
      return HTTPFailure::kTimedOut;
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::InsecureRedirectError:
      return HTTPFailure::kSecurity;
    case QNetworkReply::OperationCanceledError:
      return HTTPFailure::kCancelled;
    // The connection ended before an answer: Qt says so directly, or, for a POST it was not let
    // send again, that it could not send the body again (a content error by its number).
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ContentReSendError:
      return HTTPFailure::kClosed;
    default:
      break;
  }
  const int code = int(error);
  if ((code >= 201 && code <= 299) || (code >= 401 && code <= 499)) return HTTPFailure::kHTTPStatus;
  return HTTPFailure::kConnection;
}

// Ends the transfer with the outcome (once).
void Finish(const std::shared_ptr<CTransferState>& state, CHTTPResult result) {
  std::lock_guard lock(state->mutex);
  if (state->done) return;
  state->result = std::move(result);
  state->done = true;
  state->ended.notify_all();
}

// On the network thread: sends the request and watches it until it ends.
void Run(const std::shared_ptr<CTransferState>& state, const CHTTPRequest& request) {
  if (state->cancelRequested) {
    Finish(state, CHTTPResult{HTTPFailure::kCancelled, 0, {}, {}});
    return;
  }
  QNetworkRequest qrequest{QUrl(QString::fromStdString(request.url), QUrl::StrictMode)};
  qrequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  qrequest.setMaximumRedirectsAllowed(5);
  QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
  ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);  // the chain, and the name against the host
  CNetworkThread& thread = NetworkThread();
  if (const std::optional<QList<QSslCertificate>>& authorities = thread.Authorities())
    ssl.setCaCertificates(*authorities);
  {
    std::lock_guard lock(gTrustMutex);
    if (!gTrusted.isEmpty()) ssl.addCaCertificates(gTrusted);
  }
  qrequest.setSslConfiguration(ssl);
  qrequest.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Quillon"));
  QNetworkAccessManager& manager = thread.Manager();
  QNetworkReply* reply = nullptr;
  if (request.method == CHTTPRequest::Method::kPost) {
    qrequest.setHeader(QNetworkRequest::ContentTypeHeader, QString::fromStdString(request.contentType));
    // Read straight from the body (not from a copy Qt could replay): see COnceBody.
    qrequest.setHeader(QNetworkRequest::ContentLengthHeader, qlonglong(request.body.size()));
    qrequest.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    auto* body = new COnceBody(QByteArray(request.body.data(), qsizetype(request.body.size())));
    reply = manager.post(qrequest, body);
    body->setParent(reply);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, body, [body, reply] {
      body->Answered(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
    });
  } else {
    reply = manager.get(qrequest);
  }

  // The reason the transport itself ended the transfer, when it did.
  auto ending = std::make_shared<HTTPFailure>(HTTPFailure::kNone);
  auto body = std::make_shared<QByteArray>();
  auto* idle = new QTimer(reply);
  auto* total = new QTimer(reply);
  auto* watch = new QTimer(reply);  // notices a cancel asked for from the main thread
  idle->setSingleShot(true);
  total->setSingleShot(true);
  auto endWith = [reply, ending](HTTPFailure why) {
    if (*ending == HTTPFailure::kNone) *ending = why;
    reply->abort();
  };
  QObject::connect(idle, &QTimer::timeout, reply, [endWith] { endWith(HTTPFailure::kTimedOut); });
  QObject::connect(total, &QTimer::timeout, reply, [endWith] { endWith(HTTPFailure::kTimedOut); });
  QObject::connect(watch, &QTimer::timeout, reply, [state, endWith] {
    if (state->cancelRequested) endWith(HTTPFailure::kCancelled);
  });
  const uint64_t limit = request.maxBodyBytes;
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body, idle, limit, endWith] {
    idle->start();
    body->append(reply->readAll());
    if (uint64_t(body->size()) > limit) endWith(HTTPFailure::kTooLarge);
  });
  QObject::connect(reply, &QNetworkReply::uploadProgress, idle, [idle] { idle->start(); });
  QObject::connect(reply, &QNetworkReply::finished, reply, [state, reply, body, ending] {
    if (reply->isOpen()) body->append(reply->readAll());
    CHTTPResult result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body.assign(body->constData(), size_t(body->size()));
    if (*ending != HTTPFailure::kNone) {
      result.failure = *ending;
    } else if (reply->error() != QNetworkReply::NoError) {
      result.failure = FailureOf(reply->error());
      result.detail = reply->errorString().toStdString();
    } else if (result.status < 200 || result.status > 299) {
      result.failure = HTTPFailure::kHTTPStatus;
    } else {
      const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
      if (length.isValid() && length.toLongLong() != body->size()) result.failure = HTTPFailure::kCutShort;
    }
    // Qt reports a body cut by the server's close as a closed connection.
    if (result.failure == HTTPFailure::kClosed && result.status != 0) result.failure = HTTPFailure::kCutShort;
    reply->deleteLater();
    Finish(state, std::move(result));
  });
  idle->start(int(std::min<uint32_t>(request.idleTimeoutMs, INT32_MAX)));
  total->start(int(std::min<uint32_t>(request.totalTimeoutMs, INT32_MAX)));
  watch->start(20);
}

class CQtTransfer final : public MHTTPTransfer {
 public:
  explicit CQtTransfer(std::shared_ptr<CTransferState> state) : fState(std::move(state)) {}
  ~CQtTransfer() override { Cancel(); }
  bool Wait(uint32_t milliseconds) override {
    std::unique_lock lock(fState->mutex);
    if (milliseconds > 0)
      fState->ended.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return fState->done; });
    return fState->done;
  }
  void Cancel() override {
    fState->cancelRequested = true;
    // A cancelled transfer has ended for its owner at once; the network thread drops the rest.
    Finish(fState, CHTTPResult{HTTPFailure::kCancelled, 0, {}, {}});
  }
  const CHTTPResult& Result() const override { return fState->result; }

 private:
  std::shared_ptr<CTransferState> fState;
};

}  // namespace

std::unique_ptr<MHTTPTransfer> QtStartHTTPTransfer(const CHTTPRequest& request) {
  const QUrl address(QString::fromStdString(request.url), QUrl::StrictMode);
  if (!address.isValid() || address.host().isEmpty() ||
      (address.scheme() != QLatin1String("https") && address.scheme() != QLatin1String("http"))) {
    CHTTPResult result;
    result.failure = HTTPFailure::kBadAddress;
    return MakeEndedHTTPTransfer(std::move(result));
  }
  auto state = std::make_shared<CTransferState>();
  NetworkThread().Post([state, request] { Run(state, request); });
  return std::make_unique<CQtTransfer>(state);
}

bool QtTrustCertificates(const std::string& pem) {
  const QList<QSslCertificate> certificates =
      QSslCertificate::fromData(QByteArray(pem.data(), qsizetype(pem.size())), QSsl::Pem);
  if (certificates.isEmpty()) return false;
  std::lock_guard lock(gTrustMutex);
  gTrusted.append(certificates);
  return true;
}

void QtForgetTrustedCertificates() {
  std::lock_guard lock(gTrustMutex);
  gTrusted.clear();
}

void QtStopNetwork() {
  std::unique_ptr<CNetworkThread> thread;
  {
    std::lock_guard lock(gThreadMutex);
    thread = std::move(gThread);
  }
  thread.reset();
}

QtTrustedAuthorities QtDescribeTrustedAuthorities() {
  const CEnvironmentAuthorities& environment = NetworkThread().Environment();
  QtTrustedAuthorities trusted;
  trusted.systemStore = environment.systemStore;
  for (const QSslCertificate& certificate : environment.named)
    trusted.named.push_back(certificate.subjectDisplayName().toStdString());
  return trusted;
}

void QtTrustEnvironmentAuthorities(QSslConfiguration& ssl) {
  if (const std::optional<QList<QSslCertificate>> authorities = AuthorityList(ReadEnvironmentAuthorities()))
    ssl.setCaCertificates(*authorities);
}
