// The font window names the files it shows: for a console font the file of each height OK
// will use (the chosen one and its siblings) with how much of the code page each covers,
// and that blank cells keep the image's glyph; for a CPI file its name. Another file can be
// chosen with the window open.
#include <QtTest>

#include <filesystem>

#include "font/codepage.h"
#include "font/console.h"
#include "font/psf.h"
#include "tests/fixtures/gui/program.h"

using namespace tarnell;
using namespace tarnell::app;
using tarnell::fixtures::ImageBuilder;

namespace {

const std::string kFolder = "/usr/share/consolefonts/";

int CoverageOf(const std::string& file, int codePage) {
    return font::Coverage(font::ReadPsfFile(kFolder + file).font, *font::CodePageCharacters(codePage));
}

}  // namespace

class FontFilesTest : public QObject {
    Q_OBJECT

    tarnell::fixtures::Program program_;

private slots:
    void init() {
        QVERIFY2(program_.start(), program_.why());
        QVERIFY(program_.openImage(ImageBuilder::GeForce2().bytes()));
    }
    void cleanup() { program_.reset(); }

    void consoleFontNamesEachHeightsFileAndCoverage() {
        QVERIFY2(std::filesystem::exists(kFolder + "CyrSlav-VGA16.psf.gz"), "scripts/setup installs console-setup-linux");
        program_.chooseFile(kFolder + "CyrSlav-VGA16.psf.gz");
        QVERIFY(program_.click(MAIN_FONT));
        QVERIFY(program_.fontWindow()->isVisible());
        int cp = 0;
        QVERIFY(GetCtrlVal(fp, FONT_LIST, &cp) >= 0);
        const std::string note = program_.text(FONT_FILES_NOTE, fp);
        QVERIFY2(note.find("code page " + std::to_string(cp)) != std::string::npos, note.c_str());
        for (auto [h, file] : {std::pair{16, "CyrSlav-VGA16.psf.gz"}, std::pair{14, "CyrSlav-VGA14.psf.gz"},
                               std::pair{8, "CyrSlav-VGA8.psf.gz"}}) {
            const std::string line = std::to_string(h) + " rows: " + file + ", " +
                                     std::to_string(CoverageOf(file, cp)) + " of 256 codes";
            QVERIFY2(note.find(line) != std::string::npos, (line + " not in: " + note).c_str());
        }
        QVERIFY(note.find("Blank cells keep the image's glyph.") != std::string::npos);
    }

    // With the window open, another file replaces the list; the window stays.
    void anotherFileWithTheWindowOpen() {
        program_.chooseFile(TARNELL_CPI_DIR "/EGA.CPI");
        QVERIFY(program_.click(MAIN_FONT));
        QVERIFY(program_.fontWindow()->isVisible());
        QVERIFY2(program_.text(FONT_FILES_NOTE, fp).find("EGA.CPI") != std::string::npos, program_.text(FONT_FILES_NOTE, fp).c_str());
        program_.chooseFile(TARNELL_CPI_DIR "/EGA3.CPI");
        QVERIFY(program_.click(FONT_OTHER_FILE, fp));
        QVERIFY(program_.fontWindow()->isVisible());
        QVERIFY2(program_.text(FONT_FILES_NOTE, fp).find("EGA3.CPI") != std::string::npos, program_.text(FONT_FILES_NOTE, fp).c_str());
        // Cancelled: the window and the list stay as they were.
        program_.chooseFile("");
        QVERIFY(program_.click(FONT_OTHER_FILE, fp));
        QVERIFY(program_.fontWindow()->isVisible());
        QVERIFY(program_.text(FONT_FILES_NOTE, fp).find("EGA3.CPI") != std::string::npos);
    }
};

QTEST_MAIN(FontFilesTest)
#include "font_files_test.moc"
