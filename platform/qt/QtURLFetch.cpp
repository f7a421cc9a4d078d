#include "platform/qt/QtURLFetch.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace {
constexpr int kFetchTimeoutMilliseconds = 20000;
constexpr OSStatus kFetchFailedErr = -3200;  // the network or the server failed (a "no connection" error)
}  // namespace

OSStatus QtFetchURL(const std::string& url, std::string& data) {
  data.clear();
  const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
  if (!address.isValid() || (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https")))
    return paramErr;
  QNetworkAccessManager manager;
  QNetworkRequest request(address);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  QNetworkReply* reply = manager.get(request);
  QEventLoop loop;
  QTimer timeout;
  timeout.setSingleShot(true);
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
  timeout.start(kFetchTimeoutMilliseconds);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  OSStatus result = noErr;
  if (!reply->isFinished()) {
    reply->abort();
    result = kFetchFailedErr;
  } else if (reply->error() != QNetworkReply::NoError) {
    result = kFetchFailedErr;
  } else {
    const QByteArray body = reply->readAll();
    data.assign(body.constData(), size_t(body.size()));
  }
  reply->deleteLater();
  return result;
}
