#include "app/recent_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace tarnell::app {

namespace {

constexpr const char* kKey = "images/lastFolder";

QSettings Settings() { return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Tarnell", "Tarnell"); }

}  // namespace

std::string LastImageFolder() {
    const QString folder = Settings().value(kKey).toString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return "";
    return QFile::encodeName(folder).toStdString();
}

void RememberImageFolder(const std::string& imagePath) {
    const QString folder = QFileInfo(QFile::decodeName(imagePath.c_str())).absolutePath();
    QSettings s = Settings();
    if (s.value(kKey).toString() == folder) return;
    s.setValue(kKey, folder);
    s.sync();
}

}  // namespace tarnell::app
