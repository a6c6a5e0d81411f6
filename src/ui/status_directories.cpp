/*
 * Keeps the remembered directories in QSettings under one key, reading the list afresh on each
 * call and writing it back whole through Store after each change. Each path passes through
 * RememberedForm before it is added or removed, so duplicates collapse and removal matches.
 */
#include "ui/status_directories.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace kaskom {
namespace {

constexpr const char* kDirectoriesKey = "status/directories";

void Store(QStringList directories) {
    while (directories.size() > kRememberedDirectories) directories.removeLast();
    QSettings().setValue(kDirectoriesKey, directories);
}

}  // namespace

QStringList RememberedDirectories() {
    return QSettings().value(kDirectoriesKey).toStringList();
}

QString RememberedForm(const QString& directory) {
    // absoluteFilePath resolves a relative path against the current directory; cleanPath then
    // drops ".", ".." and doubled or trailing slashes.
    return QDir::cleanPath(QFileInfo(directory).absoluteFilePath());
}

void RememberDirectory(const QString& directory) {
    const QString path = RememberedForm(directory);
    QStringList directories = RememberedDirectories();
    directories.removeAll(path);
    directories.prepend(path);
    Store(directories);
}

void ForgetDirectory(const QString& directory) {
    QStringList directories = RememberedDirectories();
    directories.removeAll(RememberedForm(directory));
    Store(directories);
}

}  // namespace kaskom
