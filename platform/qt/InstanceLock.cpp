#include "platform/qt/InstanceLock.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>

namespace fennelpad::qt {

namespace {

QString environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? QString::fromLocal8Bit(value) : QString();
}

// Makes the last part of the path, private from the start; the parents the user must already have.
QString madePrivate(const QString& path) {
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) return {};
    ::mkdir(QFile::encodeName(path).constData(), 0700);
    return isPrivateFolder(path) ? path : QString();
}

}  // namespace

bool isPrivateFolder(const QString& path) {
    struct stat info {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

QString instanceLockFolder() {
    const QString runtime = environment("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime)) return runtime;

    const QString temporary =
        madePrivate(QDir::tempPath() + QStringLiteral("/fennelpad-%1").arg(static_cast<qulonglong>(::getuid())));
    if (!temporary.isEmpty()) return temporary;

    QString cache = environment("XDG_CACHE_HOME");
    if (!QDir::isAbsolutePath(cache)) {
        const QString home = environment("HOME");
        if (!QDir::isAbsolutePath(home)) return {};
        cache = home + QStringLiteral("/.cache");
    }
    // The cache folder itself may be shared in odd set-ups; only the program's own folder in it counts.
    if (!QDir().mkpath(cache)) return {};
    return madePrivate(cache + QStringLiteral("/fennelpad"));
}

}  // namespace fennelpad::qt
