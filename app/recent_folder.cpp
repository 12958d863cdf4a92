#include "app/recent_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "hw/privileges.h"

namespace tarnell::app {

namespace {

constexpr const char* kKey = "images/lastFolder";

// The program's own settings stay in the caller's folder also when the toolkit's user folders
// are pointed away from it (a start with more privilege than the caller).
QSettings Settings() {
    if (const std::string& folder = hw::CallersConfigFolder(); !folder.empty())
        return QSettings(QFile::decodeName((folder + "/Tarnell/Tarnell.conf").c_str()), QSettings::IniFormat);
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Tarnell", "Tarnell");
}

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
