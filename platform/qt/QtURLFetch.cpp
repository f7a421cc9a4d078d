/*
 * Performs one blocking HTTP or HTTPS GET by running a private event loop around Qt's asynchronous
 * network classes. The reply's finished signal and a single-shot timer both quit that loop, and
 * the reply's state afterwards tells which came first. Qt's error codes are then reduced to the
 * framework's OSStatus values.
 */
#include "platform/qt/QtURLFetch.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

#include "platform/framework/LaunchServices.h"
#include "platform/qt/QtHTTP.h"

namespace {

constexpr int kFetchTimeoutMilliseconds = 20000;

// Why a finished request failed, in the fetcher's terms.
OSStatus FetchError(QNetworkReply::NetworkError error) {
  switch (error) {
    case QNetworkReply::HostNotFoundError:
      return kURLHostNotFoundErr;
    case QNetworkReply::TimeoutError:
      return kURLTimedOutErr;
    default:
      break;
  }
  // Errors of the content (a missing page, access refused) and of the server itself.
  const int code = int(error);
  // For example, 203 (page not found) gives kURLServerErr, while 1 (connection refused) falls
  // through to kURLNetworkErr.
  if ((code >= 201 && code <= 299) || (code >= 401 && code <= 499)) return kURLServerErr;
  return kURLNetworkErr;
}

}  // namespace

OSStatus QtFetchURL(const std::string& url, std::string& data) {
  // Emptied first, so every error return leaves the caller no stale body.
  data.clear();
  const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
  if (!address.isValid() || (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https")))
    return paramErr;
  QNetworkAccessManager manager;
  QNetworkRequest request(address);
  // Redirects are followed except from https to http, which ends the request with an error.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  // Checked as every transfer is, trusting the authorities the environment names too.
  QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
  ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
  QtTrustEnvironmentAuthorities(ssl);
  request.setSslConfiguration(ssl);
  QNetworkReply* reply = manager.get(request);
  QEventLoop loop;
  QTimer timeout;
  timeout.setSingleShot(true);
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
  // Progress does not restart the timer, so the 20 seconds cover the whole transfer, redirects
  // included.
  timeout.start(kFetchTimeoutMilliseconds);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  OSStatus result = noErr;
  if (!reply->isFinished()) {
    // Aborting emits finished too, harmlessly, as the loop has already ended.
    reply->abort();
    result = kURLTimedOutErr;
  } else if (reply->error() != QNetworkReply::NoError) {
    result = FetchError(reply->error());
  } else {
    const QByteArray body = reply->readAll();
    data.assign(body.constData(), size_t(body.size()));
  }
  reply->deleteLater();
  return result;
}
