#include "platform/qt/QtDesktopOpener.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <QUrl>

#include <csignal>

namespace {

// The freedesktop opener hands the address to the user's chosen application for it.
constexpr char kDesktopOpener[] = "xdg-open";
// Its exit status for a file named on its command line that does not exist.
constexpr int kOpenerNoSuchFile = 2;
// Starting a program takes a moment; an opener that has not started by then never will.
constexpr int kStartMilliseconds = 10000;

// The opener to use: the freedesktop one, else the first program of the user's $BROWSER list (the
// older convention: program names or paths separated by colons) found on this computer.
QString FindOpener(bool& isDesktopOpener) {
  isDesktopOpener = true;
  QString opener = QStandardPaths::findExecutable(QString::fromLatin1(kDesktopOpener));
  if (!opener.isEmpty()) return opener;
  isDesktopOpener = false;
  const QStringList browsers = qEnvironmentVariable("BROWSER").split(QLatin1Char(':'), Qt::SkipEmptyParts);
  for (const QString& browser : browsers) {
    opener = QStandardPaths::findExecutable(browser.trimmed());
    if (!opener.isEmpty()) return opener;
  }
  return {};
}

}  // namespace

OSStatus QtOpenURLOnDesktop(const std::string& url, const URLOpenFailed& failed) {
  const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
  if (!address.isValid() || address.scheme().isEmpty()) return paramErr;
  // Looked up on the PATH now, so that a desktop without one is told at once.
  bool isDesktopOpener = true;
  const QString opener = FindOpener(isDesktopOpener);
  if (opener.isEmpty()) return kLSApplicationNotFoundErr;
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr) return kLSApplicationNotFoundErr;
  // The address is the opener's one argument (no shell sees it); the opener and what it starts
  // write to the program's own output, and read nothing.
  auto* process = new QProcess(application);
  process->setProgram(opener);
  process->setArguments({address.toString(QUrl::FullyEncoded)});
  process->setStandardInputFile(QProcess::nullDevice());
  // The program ignores the file-size limit's signal for its own writes (it reports them); the
  // opener and the browser it starts get the signal's usual action, as any program started from
  // the desktop has it.
  process->setChildProcessModifier([] { ::signal(SIGXFSZ, SIG_DFL); });
  process->setProcessChannelMode(QProcess::ForwardedChannels);
  // The opener may wait for the application it starts (a browser run in the foreground): its end
  // is awaited in the event loop, never here.
  QObject::connect(process, &QProcess::finished, process, [process, failed, isDesktopOpener](int code, QProcess::ExitStatus status) {
    process->deleteLater();
    if (status == QProcess::NormalExit && code == 0) return;
    // Only the freedesktop opener gives its exit statuses a meaning.
    const bool noSuchFile = isDesktopOpener && status == QProcess::NormalExit && code == kOpenerNoSuchFile;
    if (failed) failed(noSuchFile ? OSStatus(fnfErr) : kLSApplicationNotFoundErr);
  });
  // Opened for reading, though nothing is read: Qt sends the output of a process not opened for
  // reading to the null device, which would contradict (and warn about) the forwarding above.
  process->start(QIODevice::ReadOnly);
  if (!process->waitForStarted(kStartMilliseconds)) {
    QObject::disconnect(process, &QProcess::finished, nullptr, nullptr);
    process->deleteLater();
    return kLSApplicationNotFoundErr;
  }
  return noErr;
}
