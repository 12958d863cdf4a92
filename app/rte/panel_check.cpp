#include "app/rte/panel_check.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QXmlStreamReader>

#include <set>

namespace tarnell::rte {

namespace {

// The widget and layout classes a panel file may use. Anything else makes the file damaged.
const std::set<QString>& KnownWidgets() {
    static const std::set<QString> s = {
        "QWidget",     "QFrame",       "QGroupBox",      "QLabel",        "QLineEdit",
        "QSpinBox",    "QDoubleSpinBox", "QPlainTextEdit", "QCheckBox",   "QComboBox",
        "QListWidget", "QPushButton",  "QToolButton",    "QRadioButton",  "QScrollArea",
        "QSplitter",   "QTabWidget",   "QMainWindow",    "QDialog",       "Line",
        "TarnellCanvas", "QMenuBar",   "QMenu",          "QStatusBar"};
    return s;
}
const std::set<QString>& KnownLayouts() {
    static const std::set<QString> s = {"QVBoxLayout", "QHBoxLayout", "QGridLayout", "QFormLayout",
                                        "QStackedLayout"};
    return s;
}

}  // namespace

QByteArray ReadPanelFile(const char* file, std::string* why) {
    QFileInfo info(QString::fromLocal8Bit(file));
    if (!info.exists()) {
        *why = std::string(file) + ": no such file";
        return {};
    }
    if (!info.isFile()) {
        *why = std::string(file) + ": not a regular file";
        return {};
    }
    if (info.size() > 8 * 1024 * 1024) {
        *why = std::string(file) + ": too large for a panel file";
        return {};
    }
    QFile f(info.filePath());
    if (!f.open(QIODevice::ReadOnly)) {
        *why = std::string(file) + ": " + f.errorString().toStdString();
        return {};
    }
    QByteArray bytes = f.readAll();
    if (bytes.isEmpty()) *why = std::string(file) + ": empty panel file";
    return bytes;
}

bool PrecheckXml(const QByteArray& bytes, std::string* why) {
    QXmlStreamReader xml(bytes);
    bool sawUi = false;
    int depth = 0, elements = 0, widgets = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement()) --depth;
        if (!xml.isStartElement()) continue;
        if (++depth > kMaxPanelDepth) {
            *why = "elements nested deeper than " + std::to_string(kMaxPanelDepth) + " levels at line " +
                   std::to_string(xml.lineNumber());
            return false;
        }
        const auto name = xml.name();
        if (++elements > kMaxPanelElements ||
            ((name == QLatin1String("widget") || name == QLatin1String("layout")) && ++widgets > kMaxPanelWidgets)) {
            *why = "more than " + std::to_string(kMaxPanelWidgets) + " widgets or " +
                   std::to_string(kMaxPanelElements) + " elements";
            return false;
        }
        if (!sawUi) {
            if (name != QLatin1String("ui")) {
                *why = "not a panel file (no <ui> element)";
                return false;
            }
            sawUi = true;
            continue;
        }
        if (name == QLatin1String("widget")) {
            const QString cls = xml.attributes().value("class").toString();
            if (!KnownWidgets().count(cls)) {
                *why = "unknown widget class " + cls.toStdString();
                return false;
            }
        } else if (name == QLatin1String("layout")) {
            const QString cls = xml.attributes().value("class").toString();
            if (!KnownLayouts().count(cls)) {
                *why = "unknown layout class " + cls.toStdString();
                return false;
            }
        }
    }
    if (xml.hasError()) {
        *why = "XML error at line " + std::to_string(xml.lineNumber()) + ": " + xml.errorString().toStdString();
        return false;
    }
    if (!sawUi) {
        *why = "empty panel file";
        return false;
    }
    return true;
}

}  // namespace tarnell::rte
