/*
 * Loads a panel file's bytes and checks its XML against size limits and lists of permitted
 * classes, without creating any widget. ReadPanelFile yields the bytes, or an empty array with the
 * reason in *why. PrecheckXml streams through such bytes once and stops at the first breach, again
 * with the reason in *why. The calls share no state but two constant sets of class names, built on
 * first use.
 */
#include "app/rte/panel_check.h"

#include <QString>
#include <QXmlStreamReader>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "base/files.h"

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

// Read with the system's calls, not QFile: the start-up reads the panel file on a thread of its
// own before the application object exists, and a Qt object made there would make that thread
// the one Qt takes for its main thread.
QByteArray ReadPanelFile(const char* file, std::string* why) {
    errno = 0;  // set by the open only where it failed
    const int fd = OpenRegularForRead(file, why);
    if (fd < 0) {
        if (errno == ENOENT) *why = std::string(file) + ": no such file";
        return {};
    }
    struct stat st {};
    ::fstat(fd, &st);
    QByteArray bytes;
    // Exactly 8388608 bytes still pass. A larger file leaves the array empty and falls through to
    // the close, as every outcome after the open does.
    if (st.st_size > 8 * 1024 * 1024) {
        *why = std::string(file) + ": too large for a panel file";
    } else {
        bytes.resize(static_cast<qsizetype>(st.st_size));
        int error = 0;
        // The size was taken before the read, so a file that shrinks in between can give fewer
        // bytes; the array is then cut to what arrived, without a tail of unread memory.
        const size_t got = ReadFully(fd, bytes.data(), static_cast<size_t>(bytes.size()), &error);
        if (error != 0) {
            *why = std::string(file) + ": " + std::strerror(error);
            // A failed read must not pass on a part of the file: an empty array is the caller's
            // sign of failure.
            bytes.clear();
        } else {
            bytes.resize(static_cast<qsizetype>(got));
            if (bytes.isEmpty()) *why = std::string(file) + ": empty panel file";
        }
    }
    ::close(fd);
    return bytes;
}

bool PrecheckXml(const QByteArray& bytes, std::string* why) {
    QXmlStreamReader xml(bytes);
    bool sawUi = false;
    int depth = 0, elements = 0, widgets = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        // A self-closing element gives a start and an end too, so siblings do not add up:
        // <ui><a/><b/></ui> goes 1, 2, 1, 2, 1, 0.
        if (xml.isEndElement()) --depth;
        if (!xml.isStartElement()) continue;
        if (++depth > kMaxPanelDepth) {
            *why = "elements nested deeper than " + std::to_string(kMaxPanelDepth) + " levels at line " +
                   std::to_string(xml.lineNumber());
            return false;
        }
        const auto name = xml.name();
        // Both counters advance inside the condition: elements for each start tag, widgets only
        // for widget and layout tags, which share one limit. Reaching a limit exactly is still
        // accepted.
        if (++elements > kMaxPanelElements ||
            ((name == QLatin1String("widget") || name == QLatin1String("layout")) && ++widgets > kMaxPanelWidgets)) {
            *why = "more than " + std::to_string(kMaxPanelWidgets) + " widgets or " +
                   std::to_string(kMaxPanelElements) + " elements";
            return false;
        }
        // Only the root gets here, since any other name ends the check at once. It has already
        // counted towards depth and elements.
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
    // The loop also ends when the reader meets malformed or cut-off XML, so reaching the end
    // proves nothing until this is asked. A breach earlier in the text is reported in preference
    // to the XML error.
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
