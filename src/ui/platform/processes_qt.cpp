// Single instance (a lock file plus a local socket through which a second
// start raises the first window) and launching other programs.
#include "ui/platform/handletable.h"
#include "ui/platform/qtbridge.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>

#include <map>
#include <memory>

namespace uiplatform {
namespace {

// One instance per user and data folder: tests with their own data folder
// do not meet the user's running program.
QString instanceKey() {
    // The folder path is hashed with SHA-1 and only the first 16 of its 40 hex digits are kept, so
    // a path of any length gives a key of fixed size for both the socket name and the lock file
    // name. The user name from USER keeps users who share one runtime folder apart.
    const QByteArray folder = QString::fromStdString(GetProgramDataFolder().string()).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex();
    return QString("di-zavuverovera-%1-%2").arg(qgetenv("USER").constData(), hash.left(16));
}

// Lock files go in the per-user runtime location, or in the temporary folder when the platform
// offers none.
QString runtimeFolder() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return dir.isEmpty() ? QDir::tempPath() : dir;
}

// Once taken, the lock, its path and the server stay for the life of the process;
// releaseInstanceLock is the only code that drops them.
std::unique_ptr<QLockFile> instanceLock;
QString instanceLockPath;
QLocalServer* instanceServer = nullptr;

void releaseInstanceLock() {
    if (instanceServer != nullptr) {
        instanceServer->close();
        instanceServer->deleteLater();
        instanceServer = nullptr;
    }
    instanceLock.reset();
    instanceLockPath.clear();
}

void raiseFirstWindow() {
    // Picks the first visible top-level panel (parent 0) in the table's order. Hidden panels and
    // child dialogs are skipped, and nothing happens when none is visible. showNormal restores a
    // minimised window before it is raised.
    for (auto& [handle, panel] : panels()) {
        if (panel.parent == 0 && panel.window != nullptr && panel.window->isVisible()) {
            panel.window->showNormal();
            panel.window->raise();
            panel.window->activateWindow();
            return;
        }
    }
}

void listenForOthers(const QString& key) {
    // Removes a socket left behind by an instance that ended without closing it. This runs only
    // after the lock is held, so no live instance owns that name.
    QLocalServer::removeServer(key);
    instanceServer = new QLocalServer(QCoreApplication::instance());
    QObject::connect(instanceServer, &QLocalServer::newConnection, instanceServer, []() {
        // The message is never read: any connection counts as a request to raise. Each socket
        // deletes itself when the peer disconnects.
        while (QLocalSocket* s = instanceServer->nextPendingConnection()) {
            QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            raiseFirstWindow();
        }
    });
    instanceServer->listen(key);
}

void askOtherToRaise(const QString& key) {
    QLocalSocket socket;
    socket.connectToServer(key);
    // Waits up to one second each for the connection and for the write. When the first instance
    // cannot be reached, nothing is sent and the caller still reports a duplicate.
    if (socket.waitForConnected(1000)) {
        socket.write("raise\n");
        socket.waitForBytesWritten(1000);
        socket.disconnectFromServer();
    }
}

HandleTable<std::unique_ptr<QProcess>> processes;

} // namespace
} // namespace uiplatform

using namespace uiplatform;

int CheckForDuplicateAppInstance(int activateOther, int& isDuplicate) {
    return callOnGui(
        [&]() {
            isDuplicate = 0;
            const QString key = instanceKey();
            const QString lockPath = runtimeFolder() + "/" + key + ".lock";
            // A repeated call with the same data folder keeps the held lock and reports no
            // duplicate.
            if (instanceLock != nullptr && instanceLockPath == lockPath) {
                return 0; // this process already holds the lock
            }
            // The data folder has changed since the last check (tests run
            // several data folders in one process): the old lock says nothing
            // about the new folder.
            releaseInstanceLock();
            auto lock = std::make_unique<QLockFile>(lockPath);
            // A stale lock time of 0 means the lock is never taken over because of its age alone.
            lock->setStaleLockTime(0);
            // Waits up to 100 ms. LockFailedError means another process holds the lock. Any other
            // failure, such as an unwritable folder, yields UIE_SYSTEM with isDuplicate left at 0.
            if (!lock->tryLock(100)) {
                if (lock->error() != QLockFile::LockFailedError) {
                    return UIE_SYSTEM;
                }
                isDuplicate = 1;
                if (activateOther == 1) {
                    askOtherToRaise(key);
                }
                return 0;
            }
            instanceLock = std::move(lock);
            instanceLockPath = lockPath;
            // Only the lock holder listens, and it uses the same key that a second instance
            // connects to.
            listenForOthers(key);
            return 0;
        },
        UIE_NOT_INITIALISED);
}

int LaunchExecutableEx(std::string_view path, int /*windowState*/, int& handle) {
    // The path is converted on the calling thread, before the call is handed to the GUI thread.
    const QString program = toQString(path);
    return callOnGui(
        [&]() {
            auto process = std::make_unique<QProcess>();
            process->setProgram(program);
            process->start();
            // Any start failure within five seconds, not only a missing file, yields
            // UIE_FILE_NOT_FOUND. The QProcess is then destroyed and handle is left unchanged.
            // windowState is not used.
            if (!process->waitForStarted(5000)) {
                return UIE_FILE_NOT_FOUND;
            }
            handle = processes.add(std::move(process));
            return 0;
        },
        UIE_NOT_INITIALISED);
}

int ExecutableHasTerminated(int handle) {
    return callOnGui(
        [handle]() {
            auto* process = processes.find(handle);
            if (process == nullptr) {
                return UIE_BAD_ATTRIBUTE_VALUE;
            }
            (*process)->waitForFinished(0);
            return (*process)->state() == QProcess::NotRunning ? 1 : 0;
        },
        UIE_NOT_INITIALISED);
}

int RetireExecutableHandle(int handle) {
    // Erasing destroys the QProcess, and Qt kills a process that is still running when its
    // QProcess is destroyed. An unknown handle yields UIE_BAD_ATTRIBUTE_VALUE.
    return callOnGui([handle]() { return processes.erase(handle) ? 0 : UIE_BAD_ATTRIBUTE_VALUE; },
                     UIE_NOT_INITIALISED);
}
