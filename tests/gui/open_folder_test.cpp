// The open dialog starts in the folder of the last image opened or saved, also in the next run:
// the folder is kept in the user's settings (pointed at a temporary folder here).
#include <QAbstractButton>
#include <QFile>
#include <QSettings>
#include <QtTest>

#include <filesystem>
#include <memory>
#include <string>

#include "app/callbacks.h"
#include "app/controls.h"
#include "app/globals.h"
#include "app/rte/dialogs.h"
#include "app/rte/rte.h"
#include "app/rte/rte_qt.h"
#include "app/startup.h"
#include "hw/physmem.h"
#include "tests/fixtures/image_builder.h"
#include "tests/fixtures/gui/program.h"

using namespace tarnell;
using namespace tarnell::app;
using tarnell::fixtures::ImageBuilder;
using tarnell::fixtures::TempDir;

namespace {

void Click(int control) {
    auto* b = qobject_cast<QAbstractButton*>(rte::CtrlWidget(mp, control));
    QVERIFY(b && b->isEnabled());
    QTest::mouseClick(b, Qt::LeftButton);
}

}  // namespace

class OpenFolderTest : public QObject {
    Q_OBJECT

    tarnell::fixtures::Program program_;
    rte::ScriptedDialogs& dialogs_ = program_.dialogs;
    std::unique_ptr<TempDir> settings_;

    std::string settingsFile() const { return settings_->file("Tarnell/Tarnell.conf"); }

    // The folder the open dialog starts in (the dialog is cancelled), or opens file.
    std::string open(const std::string& file = "") {
        dialogs_.files.push_back(file);
        Click(MAIN_OPEN);
        return dialogs_.shown.back().request.directory;
    }

private slots:
    void initTestCase() {
        settings_ = std::make_unique<TempDir>();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(settings_->path()));
        QVERIFY2(program_.start({.show = false}), program_.why());
    }

    void startsInTheFolderOfTheLastImageOpenedOrSaved() {
        TempDir d;
        std::filesystem::create_directories(d.file("a"));
        std::filesystem::create_directories(d.file("b"));
        QVERIFY(ImageBuilder::GeForce2().writeFile(d.file("a/one.rom")));

        QCOMPARE(open(), std::string(""));  // nothing kept yet: the current folder
        open(d.file("a/one.rom"));
        QCOMPARE(open(), d.file("a"));
        // Kept on disk, where the next run reads it.
        QFile conf(QString::fromStdString(settingsFile()));
        QVERIFY(conf.open(QIODevice::ReadOnly));
        QVERIFY2(conf.readAll().contains(QByteArray::fromStdString(d.file("a"))), settingsFile().c_str());

        // A save elsewhere moves it; the save dialog starts at the file opened.
        dialogs_.files.push_back(d.file("b/two.rom"));
        Click(MAIN_SAVE);
        QCOMPARE(dialogs_.shown.back().request.title, std::string("Save BIOS file"));
        QCOMPARE(dialogs_.shown.back().request.directory, d.file("a/one.rom"));
        QVERIFY(std::filesystem::exists(d.file("b/two.rom")));
        QCOMPARE(open(), d.file("b"));

        // A file that cannot be opened is not an image opened: the folder stays.
        open(d.file("a/missing.rom"));
        QCOMPARE(open(), d.file("b"));

        // What an earlier run left in the settings is where the dialog starts; a folder that
        // is gone since falls back to the current folder.
        {
            QSettings earlier(QString::fromStdString(settingsFile()), QSettings::IniFormat);
            earlier.setValue("images/lastFolder", QString::fromStdString(d.file("a")));
        }
        QCOMPARE(open(), d.file("a"));
        std::filesystem::remove_all(d.file("a"));
        QCOMPARE(open(), std::string(""));
    }
};

QTEST_MAIN(OpenFolderTest)
#include "open_folder_test.moc"
