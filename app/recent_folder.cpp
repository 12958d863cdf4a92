/*
 * Keeps one folder and one list of paths in the settings, opening a QSettings object for each
 * call. Paths come in through QFile::decodeName and go out through QFile::encodeName, so a stored
 * path compares equal to the one handed out. Every use of the list starts from Recent, which
 * tidies it first.
 */
#include "app/recent_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include "hw/privileges.h"

namespace tarnell::app {

namespace {

constexpr const char* kKey = "images/lastFolder";
constexpr const char* kRecentKey = "images/recent";

// The program's own settings stay in the caller's folder also when the toolkit's user folders
// are pointed away from it (a start with more privilege than the caller).
QSettings Settings() {
    if (const std::string& folder = hw::CallersConfigFolder(); !folder.empty())
        return QSettings(QFile::decodeName((folder + "/Tarnell/Tarnell.conf").c_str()), QSettings::IniFormat);
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Tarnell", "Tarnell");
}

// Tidies only the copy it returns: empty entries, repeats after the first and entries past the
// limit go. The stored list changes when a caller writes the copy back.
QStringList Recent(QSettings& s) {
    QStringList list = s.value(kRecentKey).toStringList();
    list.removeAll(QString());
    list.removeDuplicates();
    while (list.size() > static_cast<int>(kRecentImages)) list.removeLast();
    return list;
}

}  // namespace

std::string LastImageFolder() {
    const QString folder = Settings().value(kKey).toString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return "";
    return QFile::encodeName(folder).toStdString();
}

void RememberImageFolder(const std::string& imagePath) {
    const QFileInfo info(QFile::decodeName(imagePath.c_str()));
    const QString folder = info.absolutePath();
    QSettings s = Settings();
    if (s.value(kKey).toString() != folder) s.setValue(kKey, folder);
    QStringList recent = Recent(s);
    const QString file = info.absoluteFilePath();
    // Taking the file out before putting it in front keeps it single: with A, B, C stored, saving
    // C gives C, A, B. A new path can make eleven, hence the trim.
    recent.removeAll(file);
    recent.prepend(file);
    while (recent.size() > static_cast<int>(kRecentImages)) recent.removeLast();
    if (s.value(kRecentKey).toStringList() != recent) s.setValue(kRecentKey, recent);
    s.sync();
}

std::vector<std::string> RecentImages() {
    QSettings s = Settings();
    std::vector<std::string> out;
    for (const QString& p : Recent(s)) out.push_back(QFile::encodeName(p).toStdString());
    return out;
}

void ForgetRecentImage(const std::string& path) {
    QSettings s = Settings();
    QStringList recent = Recent(s);
    recent.removeAll(QFile::decodeName(path.c_str()));
    s.setValue(kRecentKey, recent);
    s.sync();
}

}  // namespace tarnell::app
