// A platform plugin that does nothing but leave a mark when it is loaded: the file named by
// BAIT_PLUGIN_MARK. The privileged test offers it through the toolkit's options; a run that
// loads it writes the mark from the constructor below, before any of the toolkit's checks.
#include <QObject>
#include <QtPlugin>

#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((constructor)) void LeaveTheMark() {
    const char* path = std::getenv("BAIT_PLUGIN_MARK");
    if (!path) return;
    if (std::FILE* f = std::fopen(path, "w")) {
        std::fputs("loaded\n", f);
        std::fclose(f);
    }
}

}  // namespace

class BaitPlatform : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3" FILE "bait_platform.json")
};

#include "bait_platform.moc"
