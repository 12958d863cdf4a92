// The bad-input table through tarnell-cli: `info` and `cpi` open every awkward kind of file,
// `set -o` and `font -o` save to every awkward target. Each row states the exit status and what
// is printed, and checks that no file that was there is damaged or gone. (The windows' side of
// the table: tests/gui/bad_input_table.cpp.)
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>

#include "tests/fixtures/cpi_builder.h"
#include "tests/fixtures/image_builder.h"
#include "tests/fixtures/psf_builder.h"
#include "tests/fixtures/snapshot.h"
#include "tests/fixtures/run.h"

using tarnell::fixtures::CpiBuilder;
using tarnell::fixtures::ImageBuilder;
using tarnell::fixtures::PsfBuilder;
using tarnell::fixtures::ReadBytes;
using tarnell::fixtures::RunProgram;
using tarnell::fixtures::RunResult;
using tarnell::fixtures::TempDir;
using tarnell::fixtures::WriteBytes;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

bool Contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

size_t Count(const std::string& s, const std::string& part) {
    size_t n = 0;
    for (size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + part.size())) ++n;
    return n;
}

// setfacl with args; false when the tool is missing or refuses.
bool Setfacl(const std::vector<std::string>& args) {
    return access("/usr/bin/setfacl", X_OK) == 0 && RunProgram("/usr/bin/setfacl", args).status == 0;
}

// A file's ACL as getfacl shows it (empty without the tool).
std::string AclOf(const std::string& path) {
    if (access("/usr/bin/getfacl", X_OK) != 0) return "";
    return RunProgram("/usr/bin/getfacl", {"-c", "-p", path}).out;
}

// A run of tarnell-cli as it is, as an unprivileged user (root passes every permission bit), or
// under a file-size limit. Empty when the tool for that is missing.
enum class As { Caller, Unprivileged, SmallDisk };
std::optional<RunResult> Cli(As as, std::vector<std::string> args) {
    std::string program = TARNELL_CLI;
    if (as == As::Unprivileged) {
        if (!tarnell::fixtures::AsNobodyCommand(&program, &args)) return std::nullopt;
    } else if (as == As::SmallDisk) {
        if (access("/usr/bin/prlimit", X_OK) != 0) return std::nullopt;
        args.insert(args.begin(), {"--fsize=1000", "--", program});
        program = "/usr/bin/prlimit";
    }
    return RunProgram(program, args, {}, 30);  // a hang ends at the time-out and fails the row
}

// A path's kind and a regular file's bytes; a folder's files with their bytes or link targets.
using tarnell::fixtures::Snapshot;
Snapshot Take(const std::string& path) { return tarnell::fixtures::TakeSnapshot(path); }

class CliBadInput : public ::testing::Test {
protected:
    void SetUp() override { chmod(d.path().c_str(), 0755); }  // the unprivileged rows must reach their files
    void TearDown() override {
        for (const auto& e : fs::directory_iterator(d.path()))
            if (e.is_directory()) chmod(e.path().c_str(), 0755);
    }
    TempDir d;
};

}  // namespace

TEST_F(CliBadInput, OpeningAnImageOrACodePageFile) {
    const Bytes image = ImageBuilder::GeForce2().bytes();  // 32,768 bytes
    const Bytes cpi = CpiBuilder().codePage(437).codePage(850).bytes();
    struct Row {
        const char* row;
        int size;  // of a regular file cut from or filled up to the row's size; -1 for the other rows
        int infoStatus;
        const char* infoSays;
        int cpiStatus;
        const char* cpiSays;
        // diff of the whole image against the row's file: status, and the counts it ends with
        // (fonts and checksum byte compared only as far as both files go) or what the error says.
        int diffStatus;
        const char* diffSays;
    };
    const char* kShort = "too short to hold a code page's three fonts";
    const Row rows[] = {
        {"empty", 0, 1, "not supported (signature)", 1, kShort, 1, "2 fields, 0 bytes differ; 32,768 bytes only in A"},
        {"1 byte", 1, 1, "not supported (signature)", 1, kShort, 1, "2 fields, 0 bytes differ; 32,767 bytes only in A"},
        {"9,727 bytes", 9727, 0, "supported: GeForce2", 1, kShort, 1, "1 field, 0 bytes differ; 23,041 bytes only in A"},
        {"65,536 bytes", 65536, 0, "supported: GeForce2", 0, "850", 1, "0 bytes differ; 32,768 bytes only in B"},
        {"70,000 bytes", 70000, 0, "supported: GeForce2", 0, "850", 1, "0 bytes differ; 37,232 bytes only in B"},
        {"100,001 bytes", 100001, 0, "supported: GeForce2", 0, "850", 1, "0 bytes differ; 67,233 bytes only in B"},
        {"folder", -1, 2, "is a folder", 2, "is a folder", 2, "is a folder"},
        {"no read permission", -1, 2, "Permission denied", 2, "Permission denied", 2, "Permission denied"},
        {"FIFO", -1, 2, "not a regular file", 2, "not a regular file", 2, "not a regular file"},
        {"character device", -1, 2, "not a regular file", 2, "not a regular file", 2, "not a regular file"},
        {"missing", -1, 2, "No such file or directory", 2, "No such file or directory", 2, "No such file or directory"},
    };
    const std::string whole = d.file("whole.rom");
    ASSERT_TRUE(WriteBytes(whole, image));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.row);
        for (const bool isCpi : {false, true}) {
            const std::string p = d.file(isCpi ? "row.cpi" : "row.rom");
            fs::remove_all(p);
            const std::string row = r.row;
            As as = As::Caller;
            std::string path = p;
            if (r.size >= 0) {
                Bytes b = isCpi ? cpi : image;
                b.resize(static_cast<size_t>(r.size), isCpi ? 0 : 0x33);
                ASSERT_TRUE(WriteBytes(p, b));
            } else if (row == "folder") {
                fs::create_directory(p);
            } else if (row == "no read permission") {
                ASSERT_TRUE(WriteBytes(p, isCpi ? cpi : image));
                chmod(p.c_str(), 0);
                as = As::Unprivileged;
            } else if (row == "FIFO") {
                ASSERT_EQ(mkfifo(p.c_str(), 0644), 0);
            } else if (row == "character device") {
                path = "/dev/zero";
            }
            const Snapshot before = Take(path);
            const auto run = Cli(as, {isCpi ? "cpi" : "info", path});
            if (!run) {
                GTEST_SKIP() << "setpriv is needed to run tarnell-cli as an unprivileged user";
            }
            EXPECT_EQ(run->status, isCpi ? r.cpiStatus : r.infoStatus);
            EXPECT_TRUE(Contains(run->out + run->err, isCpi ? r.cpiSays : r.infoSays)) << run->out << run->err;
            if (isCpi && r.cpiStatus == 0) {
                EXPECT_TRUE(Contains(run->out, "437")) << run->out;
            }
            if (!isCpi) {
                const auto diff = Cli(as, {"diff", whole, path});
                ASSERT_TRUE(diff);
                EXPECT_EQ(diff->status, r.diffStatus) << diff->out << diff->err;
                if (r.diffStatus == 1) {
                    EXPECT_TRUE(diff->out.size() > std::string(r.diffSays).size() + 1 &&
                                diff->out.ends_with("\n" + std::string(r.diffSays) + "\n"))
                        << diff->out;
                } else {
                    EXPECT_TRUE(Contains(diff->err, r.diffSays)) << diff->err;
                }
            }
            EXPECT_TRUE(Take(path) == before);  // the file is as it was
        }
    }
}

// A file that cannot be read ends every verb with status 2, whichever role it has (image, code
// page file, console font, text or edits file), and nothing is written.
TEST_F(CliBadInput, AnUnreadableInputEndsEveryVerbWithStatus2) {
    const std::string img = d.file("good.rom"), cpi = d.file("good.cpi"), psf = d.file("good.psf");
    ASSERT_TRUE(ImageBuilder::GeForce2().fixChecksum().writeFile(img));
    ASSERT_TRUE(CpiBuilder().codePage(437).writeFile(cpi));
    ASSERT_TRUE(PsfBuilder(2, 16).writeFile(psf));
    const std::string out = d.file("out.rom"), png = d.file("out.png"), exported = d.file("out.cpi");
    // X stands for the unreadable file.
    const std::vector<std::vector<std::string>> verbs = {
        {"info", "X"},
        {"info", "--json", "X"},
        {"checksum", "X"},
        {"checksum", "--fix", "-o", out, "X"},
        {"set", "X", "--core", "0=150", "-o", out},
        {"set", img, "--info1", "X", "-o", out},
        {"set", img, "--edits", "X", "-o", out},
        {"diff", "X", img},
        {"diff", img, "X"},
        {"export-fonts", "X", "-o", exported},
        {"preview", "--image", "X", "-o", png},
        {"font", "X", cpi, "437", "-o", out},
        {"font", "X", psf, "--codepage", "437", "-o", out},
        {"cpi", "X"},
        {"font", img, "X", "437", "-o", out},
        {"preview", "X", "437", "-o", png},
        {"psf", "X"},
        {"psf", psf, "X"},
        {"font", img, "X", "--codepage", "437", "-o", out},
        {"font", img, psf, "X", "--codepage", "437", "-o", out},
        {"preview", "X", "--codepage", "437", "-o", png},
    };
    for (const char* kind : {"missing", "folder", "no read permission"}) {
        const std::string x = d.file("unreadable");
        fs::remove_all(x);
        As as = As::Caller;
        if (std::string(kind) == "folder") {
            fs::create_directory(x);
        } else if (std::string(kind) == "no read permission") {
            ASSERT_TRUE(WriteBytes(x, ReadBytes(psf)));
            chmod(x.c_str(), 0);
            as = As::Unprivileged;
        }
        for (std::vector<std::string> args : verbs) {
            for (std::string& a : args)
                if (a == "X") a = x;
            std::string line;
            for (const std::string& a : args) line += " " + a;
            SCOPED_TRACE(std::string(kind) + ":" + line);
            const auto run = Cli(as, args);
            if (!run) GTEST_SKIP() << "setpriv is needed to run tarnell-cli as an unprivileged user";
            EXPECT_EQ(run->status, 2) << run->err;
            EXPECT_EQ(Count(run->err, x), 1u) << run->err;  // named, once
            for (const std::string& o : {out, png, exported}) EXPECT_FALSE(fs::exists(o)) << o;
        }
    }
}

TEST_F(CliBadInput, SavingAnImage) {
    const std::string src = d.file("card.rom");
    ASSERT_TRUE(ImageBuilder::GeForce2().writeFile(src));
    const std::string cpi = d.file("two.cpi");
    ASSERT_TRUE(WriteBytes(cpi, CpiBuilder().codePage(437).codePage(850).bytes()));
    struct Row {
        const char* row;
        int status;
        const char* says;
    };
    const Row rows[] = {
        {"folder without write permission", 2, "Permission denied"},
        {"target is a folder", 2, "is a folder"},
        {"disk fills during the write", 2, "File too large"},
        {"symbolic link", 0, ""},
        {"write-protected file", 2, "Permission denied"},
        {"write-protected file, saved by root", 2, "write-protected"},
        {"writable file in a folder without write permission", 0, ""},
        {"another user's file in a sticky folder", 0, ""},
        {"file with another hard link", 0, ""},
        {"file owned by another user", 0, ""},
        {"disk fills, written in place", 2, "File too large"},
        {"link another user planted in a sticky folder", 2, "not followed"},
        {"link another user planted in a sticky folder, a user saves", 2, "not followed"},
        {"another user's writable file, saved by root", 0, ""},
        {"file with an access control list and an extended attribute", 0, ""},
        {"a file of the kernel", 2, "/proc/self/mem: a file of the kernel's proc file system, not one a save can replace"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.row);
        for (const bool font : {false, true}) {
            // target/ holds old.rom, the file a save must never damage or lose.
            const std::string folder = d.file("target");
            if (fs::exists(folder)) chmod(folder.c_str(), 0755);
            fs::remove_all(folder);
            fs::create_directory(folder);
            const std::string old = folder + "/old.rom";
            const Bytes oldBytes(40000, 0x5C);
            ASSERT_TRUE(WriteBytes(old, oldBytes));
            const std::string row = r.row;
            std::string chosen = old;
            As as = As::Caller;
            if (row == "folder without write permission") {
                chmod(folder.c_str(), 0555);
                as = As::Unprivileged;
            } else if (row == "target is a folder") {
                chosen = folder + "/sub";
                fs::create_directory(chosen);
                ASSERT_TRUE(WriteBytes(chosen + "/keep.rom", oldBytes));
            } else if (row == "disk fills during the write") {
                as = As::SmallDisk;
            } else if (row == "symbolic link") {
                chosen = folder + "/link.rom";
                fs::create_symlink("old.rom", chosen);
            } else if (row == "write-protected file") {
                chmod(old.c_str(), 0444);
                chmod(folder.c_str(), 0777);  // a new file could be made beside it
                as = As::Unprivileged;
            } else if (row == "write-protected file, saved by root") {
                // Root passes the kernel's permission check; the protection still holds.
                if (geteuid() != 0) continue;
                chmod(old.c_str(), 0444);
                chmod(folder.c_str(), 0777);
            } else if (row == "writable file in a folder without write permission") {
                chmod(old.c_str(), 0666);
                chmod(folder.c_str(), 0555);
                as = As::Unprivileged;
            } else if (row == "another user's file in a sticky folder") {
                chmod(old.c_str(), 0666);
                chmod(folder.c_str(), 01777);
                as = As::Unprivileged;
            } else if (row == "file owned by another user") {
                chmod(old.c_str(), 0666);
                chmod(folder.c_str(), 0777);
                as = As::Unprivileged;
            } else if (row == "file with another hard link") {
                fs::create_hard_link(old, folder + "/other.rom");
            } else if (row == "disk fills, written in place") {
                fs::create_hard_link(old, folder + "/other.rom");
                as = As::SmallDisk;
            } else if (row.starts_with("link another user planted in a sticky folder")) {
                // The link belongs to neither the one saving nor the folder's owner.
                if (geteuid() != 0) continue;
                chmod(old.c_str(), 0666);
                chmod(folder.c_str(), 01777);
                chosen = folder + "/planted.rom";
                fs::create_symlink("old.rom", chosen);
                ASSERT_EQ(lchown(chosen.c_str(), 47001, 47001), 0);
                if (row.ends_with("a user saves")) as = As::Unprivileged;
            } else if (row == "another user's writable file, saved by root") {
                if (geteuid() != 0) continue;
                ASSERT_EQ(chown(old.c_str(), 65534, 65534), 0);
                chmod(old.c_str(), 0644);
            } else if (row == "a file of the kernel") {
                chosen = "/proc/self/mem";  // the process's own memory: no bytes a save could put back
            } else if (row == "file with an access control list and an extended attribute") {
                chmod(old.c_str(), 0640);
                if (!Setfacl({"-m", "u:nobody:rw-", old}) || setxattr(old.c_str(), "user.tarnell", "x", 1, 0) != 0)
                    continue;  // no ACL tool, or a file system without them
            }
            const Snapshot before = Take(folder);
            const tarnell::fixtures::FileIdentity oldId = tarnell::fixtures::IdentityOf(old);
            const std::string aclBefore = AclOf(old);
            const auto run = font ? Cli(as, {"font", src, cpi, "850", "-o", chosen})
                                  : Cli(as, {"set", src, "--id1", "0x1234", "-o", chosen});
            if (!run) {
                GTEST_SKIP() << "setpriv and prlimit are needed for the permission and disk rows";
            }
            EXPECT_EQ(run->status, r.status);
            EXPECT_TRUE(Contains(run->err, r.says)) << run->err;
            EXPECT_LE(Count(run->err, chosen), 1u) << run->err;  // the path is named once
            if (r.status == 0 && (row.starts_with("another user's writable") || row.starts_with("file with an access"))) {
                // Replaced: the new file holds the image with the old one's owner, group, mode,
                // ACL and extended attributes; nothing else there.
                const tarnell::fixtures::FileIdentity now = tarnell::fixtures::IdentityOf(old);
                EXPECT_EQ(ReadBytes(old).size(), 32768u);
                EXPECT_EQ(now.uid, oldId.uid);
                EXPECT_EQ(now.gid, oldId.gid);
                EXPECT_EQ(now.mode, oldId.mode);
                EXPECT_EQ(AclOf(old), aclBefore);
                if (row.starts_with("file with an access")) {
                    EXPECT_TRUE(Contains(aclBefore, "user:nobody:rw-")) << aclBefore;
                    char v[4] = {};
                    EXPECT_EQ(getxattr(old.c_str(), "user.tarnell", v, sizeof v), 1);
                }
                EXPECT_EQ(Take(folder).entries.size(), before.entries.size());
            } else if (r.status == 0 && row != "symbolic link") {
                // Written in place: the same file (every name of it) holds the image, with its owner,
                // group and mode; nothing else there, no temporary file left.
                const Bytes saved = ReadBytes(old);
                EXPECT_EQ(saved.size(), 32768u);
                EXPECT_TRUE(tarnell::fixtures::IdentityOf(old) == oldId);
                EXPECT_TRUE(Take(folder) == tarnell::fixtures::AllFilesHold(before, saved));
            } else if (r.status == 0) {
                // The link stays a link to the same file; that file holds the saved image, nothing else changed.
                EXPECT_TRUE(fs::is_symlink(chosen));
                EXPECT_EQ(fs::read_symlink(chosen), fs::path("old.rom"));
                const Bytes saved = ReadBytes(old);
                EXPECT_EQ(saved.size(), 32768u);
                Snapshot expect = before;
                expect.entries["old.rom"] = saved;
                EXPECT_TRUE(Take(folder) == expect);
            } else {
                EXPECT_TRUE(Take(folder) == before);  // every file as it was, no temporary file left
            }
        }
    }
}

TEST_F(CliBadInput, LongPaths) {
    // A path of more than 511 bytes is read and written; one longer than the system takes is
    // refused with the system's reason, and nothing is written.
    std::string folder = d.path();
    for (char c : {'a', 'b', 'c'}) folder += "/" + std::string(200, c);
    fs::create_directories(folder);
    const std::string src = folder + "/card.rom", out = folder + "/out.rom";
    ASSERT_TRUE(ImageBuilder::GeForce2().writeFile(src));
    auto run = Cli(As::Caller, {"set", src, "--id1", "0x1234", "-o", out});
    ASSERT_TRUE(run);
    EXPECT_EQ(run->status, 0) << run->err;
    EXPECT_EQ(ReadBytes(out).size(), 32768u);
    const std::string tooLong = d.path() + "/" + std::string(4096, 'x');
    const Snapshot before = Take(d.path());
    for (const auto& args : {std::vector<std::string>{"info", tooLong},
                             std::vector<std::string>{"set", src, "-o", tooLong}}) {
        run = Cli(As::Caller, args);
        ASSERT_TRUE(run);
        EXPECT_EQ(run->status, 2);
        EXPECT_TRUE(Contains(run->err, "File name too long")) << run->err;
    }
    EXPECT_TRUE(Take(d.path()) == before);
}

TEST_F(CliBadInput, FileNamesThatAreNotUtf8InJson) {
    // A name that is not UTF-8 (here Latin-1 "café") gives valid JSON: U+FFFD in place of the
    // byte, and beside it KEY_hex with the name's bytes, so that a reader can tell and rebuild it.
    const std::string raw = std::string("caf\xE9");
    const std::string img = d.file(raw + ".rom"), psf = d.file(raw + ".psf"), plain = d.file("plain.rom");
    ASSERT_TRUE(ImageBuilder::GeForce2().writeFile(img));
    ASSERT_TRUE(ImageBuilder::GeForce2().writeFile(plain));
    ASSERT_TRUE(PsfBuilder(2, 16).writeFile(psf));
    auto hexOf = [](const std::string& s) {
        std::string h;
        char b[3];
        for (unsigned char c : s) std::snprintf(b, sizeof b, "%02x", c), h += b;
        return h;
    };
    struct Row {
        std::vector<std::string> args;
        int status;
        std::string where;  // a JSON pointer to the name
        std::string name;   // the file named there
    };
    const Row rows[] = {
        {{"info", "--json", img}, 0, "/file", img},
        {{"info", "--json", img, plain}, 0, "/0/file", img},
        {{"checksum", "--json", img}, 0, "/file", img},
        {{"diff", "--json", img, plain}, 0, "/a/file", img},
        {{"diff", "--json", plain, img}, 0, "/b/file", img},
        {{"diff", "--brief", "--json", plain, img}, 0, "/b", img},
        {{"psf", "--json", psf}, 0, "/file", psf},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.args[0] + " " + r.args[1] + " " + r.where);
        const auto run = Cli(As::Caller, r.args);
        ASSERT_TRUE(run);
        EXPECT_EQ(run->status, r.status) << run->err;
        nlohmann::json j;
        ASSERT_NO_THROW(j = nlohmann::json::parse(run->out)) << run->out;
        const nlohmann::json::json_pointer at(r.where), hexAt(r.where + "_hex");
        ASSERT_TRUE(j.contains(at) && j.contains(hexAt)) << run->out;
        const std::string shown = j[at].get<std::string>();
        EXPECT_NE(shown.find("caf\xEF\xBF\xBD"), std::string::npos) << shown;  // U+FFFD for the byte
        EXPECT_EQ(j[hexAt], hexOf(r.name));
    }
    // A UTF-8 name has no _hex key; an edits file written by info --json of the odd name is taken.
    auto run = Cli(As::Caller, {"info", "--json", plain});
    ASSERT_TRUE(run);
    EXPECT_FALSE(nlohmann::json::parse(run->out).contains("file_hex"));
    run = Cli(As::Caller, {"info", "--json", img});
    ASSERT_TRUE(run);
    const std::string edits = d.file("edits.json");
    ASSERT_TRUE(WriteBytes(edits, Bytes(run->out.begin(), run->out.end())));
    run = Cli(As::Caller, {"set", plain, "--edits", edits, "-o", d.file("out.rom")});
    ASSERT_TRUE(run);
    EXPECT_EQ(run->status, 0) << run->err;
}

TEST_F(CliBadInput, OutputToStandardOutput) {
    // -o - writes to standard output exactly the bytes -o FILE writes to the file, and nothing
    // else there: the report goes to the error output, and no file named "-" is made.
    const std::string img = d.file("in.rom"), cpi = d.file("fonts.cpi"), psf = d.file("f16.psf");
    ASSERT_TRUE(ImageBuilder::GeForce2().writeFile(img));
    ASSERT_TRUE(WriteBytes(cpi, CpiBuilder().codePage(850).bytes()));
    ASSERT_TRUE(PsfBuilder(2, 16).writeFile(psf));
    const std::string work = d.file("work");
    fs::create_directory(work);
    struct Row {
        std::string args;  // before -o
        std::string file;  // the -o FILE the bytes are compared with
    };
    const Row rows[] = {
        {"set '" + img + "' --id1 0x1234", "a.rom"},
        {"set '" + img + "' --edits - < /dev/null", ""},  // refused: no file and no bytes
        {"checksum --fix '" + img + "'", "a.rom"},
        {"font '" + img + "' '" + cpi + "' 850", "a.rom"},
        {"font '" + img + "' '" + psf + "' --codepage 437", "a.rom"},
        {"export-fonts '" + img + "' --format cpi", "a.cpi"},
        {"export-fonts '" + img + "' --format psf", "a.psf"},
        {"export-fonts '" + img + "' --format png", "a.png"},
        {"preview '" + cpi + "' 850", "a.png"},
        {"preview --image '" + img + "'", "a.png"},
        {"card dump", "a.rom"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.args);
        const std::string env = "TARNELL_SIMULATE='" + img + "' ";
        const std::string cli = env + "'" + TARNELL_CLI + "' ";
        const std::string toFile = "cd '" + work + "' && " + cli + r.args + " -o '" + r.file + "' > file.out 2>file.err";
        const std::string toOut = "cd '" + work + "' && " + cli + r.args + " -o - > std.out 2>std.err";
        const int st = std::system(toOut.c_str());
        ASSERT_TRUE(WIFEXITED(st));
        const Bytes out = ReadBytes(work + "/std.out");
        const Bytes errBytes = ReadBytes(work + "/std.err");
        const std::string err(errBytes.begin(), errBytes.end());
        EXPECT_FALSE(fs::exists(work + "/-")) << "a file named - was made";
        if (r.file.empty()) {
            EXPECT_EQ(WEXITSTATUS(st), 1) << err;
            EXPECT_TRUE(out.empty());
            continue;
        }
        EXPECT_EQ(WEXITSTATUS(st), 0) << err;
        const int sf = std::system(toFile.c_str());
        ASSERT_TRUE(WIFEXITED(sf));
        ASSERT_EQ(WEXITSTATUS(sf), 0);
        const Bytes file = ReadBytes(work + "/" + r.file);
        ASSERT_FALSE(file.empty());
        EXPECT_TRUE(out == file) << out.size() << " bytes on standard output, " << file.size() << " in the file";
        // What -o FILE prints on standard output goes to the error output with -o -.
        const Bytes report = ReadBytes(work + "/file.out");
        if (!report.empty()) EXPECT_FALSE(err.empty());
        fs::remove(work + "/" + r.file);
    }
}

// An option given an empty value (an unset shell variable: --info1 "$TEXT") is a usage error. It
// was taken as not given: the image was saved without the edit asked for, with status 0.
TEST_F(CliBadInput, AnEmptyValueIsRefusedNotTakenAsLeftOut) {
    const std::string img = d.file("in.rom"), out = d.file("out.rom"), png = d.file("out.png");
    ASSERT_TRUE(ImageBuilder::GeForce2().fixChecksum().writeFile(img));
    for (const char* option :
         {"--device-id", "--id1", "--id2", "--image-flag", "--selector", "--info1", "--info2", "--edits"}) {
        SCOPED_TRACE(option);
        const auto run = Cli(As::Caller, {"set", img, option, "", "-o", out});
        EXPECT_EQ(run->status, 2) << run->err;
        EXPECT_EQ(run->err, std::string("tarnell-cli: ") + option + ": the value given is empty\n");
        EXPECT_FALSE(fs::exists(out));
    }
    const auto preview = Cli(As::Caller, {"preview", "--image", "", "-o", png});
    EXPECT_EQ(preview->status, 2);
    EXPECT_EQ(preview->err, "tarnell-cli: --image: the value given is empty\n");
    EXPECT_FALSE(fs::exists(png));
    // An empty file name says so, rather than ": No such file or directory".
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"info", ""}, {"cpi", ""}, {"psf", ""}, {"diff", "", img}, {"set", "", "-o", out}}) {
        SCOPED_TRACE(args[0]);
        const auto run = Cli(As::Caller, args);
        EXPECT_EQ(run->status, 2);
        EXPECT_EQ(run->err, "tarnell-cli: no file name given (the name is empty)\n");
    }
}

// What a verb prints must reach standard output: on a device that takes nothing (/dev/full) or a
// closed descriptor the run fails with status 2 and says so (it ended 0, the report lost). A
// closed standard output that nothing is printed on is no failure.
TEST_F(CliBadInput, OutputThatDoesNotReachStandardOutputFailsTheRun) {
    const std::string img = d.file("in.rom"), other = d.file("other.rom"), cpi = d.file("f.cpi"), psf = d.file("f.psf");
    ASSERT_TRUE(ImageBuilder::GeForce2().fixChecksum().writeFile(img));
    ASSERT_TRUE(ImageBuilder::GeForce2().fixChecksum().writeFile(other));
    Bytes changed = ReadBytes(other);
    changed[0x100] ^= 0xFF;
    ASSERT_TRUE(WriteBytes(other, changed));
    ASSERT_TRUE(CpiBuilder().codePage(437).writeFile(cpi));
    ASSERT_TRUE(PsfBuilder(2, 16).writeFile(psf));
    const std::string q = "'";
    const std::string cli = q + TARNELL_CLI + q;
    const std::vector<std::string> verbs = {
        "info " + q + img + q,  "info --json " + q + img + q, "checksum " + q + img + q, "cpi " + q + cpi + q,
        "psf " + q + psf + q,   "pll 200",                    "diff " + q + img + q + " " + q + other + q,
        "--help",               "info --help",
    };
    struct Target {
        const char* redirect;
        const char* says;
    };
    const bool haveFull = access("/dev/full", W_OK) == 0;
    for (const Target& t : {Target{"> /dev/full", "No space left on device"}, Target{">&-", "it is closed"}}) {
        if (!haveFull && std::string(t.redirect).find("full") != std::string::npos) continue;
        for (const std::string& v : verbs) {
            SCOPED_TRACE(v + " " + t.redirect);
            const RunResult run = RunProgram("/bin/sh", {"-c", "exec " + cli + " " + v + " " + t.redirect});
            EXPECT_EQ(run.status, 2) << run.err;
            EXPECT_TRUE(Contains(run.err, std::string("tarnell-cli: standard output: ") + t.says)) << run.err;
        }
    }
    // Nor does the report land in a file the verb opened meanwhile (it went into the simulated
    // card's trace, which took the free descriptor 1).
    const std::string trace = d.file("trace");
    const RunResult card = RunProgram("/bin/sh", {"-c", "exec " + cli + " card clocks >&-"},
                                      {"TARNELL_SIMULATE=" + img, "TARNELL_SIMULATE_TRACE=" + trace});
    EXPECT_EQ(card.status, 2) << card.err;
    EXPECT_TRUE(Contains(card.err, "tarnell-cli: standard output: it is closed")) << card.err;
    const Bytes traced = ReadBytes(trace);
    EXPECT_FALSE(Contains(std::string(traced.begin(), traced.end()), "clock")) << "the report is in the trace";
    EXPECT_FALSE(traced.empty());
    // -o - says that standard output is closed, before anything is made.
    const RunResult toClosed = RunProgram("/bin/sh", {"-c", "exec " + cli + " set " + q + img + q + " -o - >&-"});
    EXPECT_EQ(toClosed.status, 2);
    EXPECT_EQ(toClosed.err, "tarnell-cli: -o -: standard output is closed; send it to a file or a pipe (> FILE, | ...)\n");
    const std::string out = d.file("out.rom");
    const RunResult quiet =
        RunProgram("/bin/sh", {"-c", "exec " + cli + " set " + q + img + q + " --id1 0x1234 -o " + q + out + q + " >&-"});
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(ReadBytes(out).size(), 32768u);
}

// An edits file on standard input that cannot be read is told as such, status 2 (it was "not
// JSON", status 1, as if the input had been empty).
TEST_F(CliBadInput, StandardInputThatCannotBeReadIsNotAnEmptyEditsFile) {
    const std::string img = d.file("in.rom"), out = d.file("out.rom"), folder = d.file("folder");
    ASSERT_TRUE(ImageBuilder::GeForce2().fixChecksum().writeFile(img));
    fs::create_directory(folder);
    const std::string q = "'";
    for (const auto& [redirect, says] : std::vector<std::pair<std::string, std::string>>{
             {"<&-", "standard input: it is closed"}, {"< " + q + folder + q, "standard input: is a folder"}}) {
        SCOPED_TRACE(redirect);
        const RunResult run = RunProgram(
            "/bin/sh", {"-c", "exec '" + std::string(TARNELL_CLI) + "' set " + q + img + q + " --edits - -o " + q + out +
                                  q + " " + redirect});
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_EQ(run.err, "tarnell-cli: " + says + "\n");
        EXPECT_FALSE(fs::exists(out));
    }
}
