/*
 * Exercises the INI store end to end: items are put into a store from Ini_New, written with
 * Ini_WriteToFile, read back with Ini_ReadFromFile and fetched with Ini_GetStringIntoBuffer, so
 * most checks compare exact file bytes rather than inner state. Ini_New(1) gives a store that
 * sorts sections and tags, and Ini_New(0) one that keeps insertion order. The fixture's written()
 * and readText() pass every store through a real file in a fresh temporary folder. FolderWatch
 * records, through inotify, the order in which a write creates and renames files, and FullDisk
 * makes any growing write fail so the failure path can be checked.
 */
#include "settings/inifile.h"

#include "testenv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// Returns the fetched text up to the first NUL the store puts in the buffer. When result is given
// it also receives the call's return value: 1 for a found item (even an empty one), 0 for a
// missing one and INI_NULL_ARGUMENT for bad arguments.
std::string getString(IniStore* store, std::string_view section, std::string_view tag,
                      int* result = nullptr) {
    // Prefilled with '#' so that bytes the store did not write show up in the text instead of
    // passing unnoticed.
    std::vector<char> buffer(1000, '#');
    const int r = Ini_GetStringIntoBuffer(store, section, tag, buffer.data(), buffer.size());
    if (result != nullptr) {
        *result = r;
    }
    return std::string(buffer.data());
}

// Creations, removals and renames in a folder, in the order they happened.
class FolderWatch {
public:
    // Non-blocking, so events() can drain what is pending and stop instead of waiting for more;
    // close-on-exec keeps the descriptor out of any child process.
    explicit FolderWatch(const fs::path& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        // Only creations, removals and both halves of a rename are watched, so writes into an
        // already open file raise no event here.
        EXPECT_GE(::inotify_add_watch(fd_, folder.c_str(),
                                      IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO),
                  0);
    }
    ~FolderWatch() { ::close(fd_); }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // What happened since the last call, as "<what> <name>".
    std::vector<std::string> events() {
        std::vector<std::string> out;
        // Aligned for inotify_event so that each record can be read in place; one read may return
        // many records.
        alignas(inotify_event) char buffer[65536];
        // Ends when read returns 0 or -1; it returns -1 once no event is pending on the
        // non-blocking descriptor.
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                out.push_back(what(event->mask) + " " + event->name);
                // A record is the fixed header followed by len bytes of NUL-padded name, so this
                // step lands on the start of the next record.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return out;
    }

private:
    static std::string what(std::uint32_t mask) {
        if ((mask & IN_CREATE) != 0) {
            return "created";
        }
        if ((mask & IN_DELETE) != 0) {
            return "removed";
        }
        // With the watched mask, only renames remain at this point: IN_MOVED_FROM names the old
        // entry and IN_MOVED_TO the new one.
        return (mask & IN_MOVED_FROM) != 0 ? "renamed away" : "renamed here";
    }
    int fd_;
};

// No file may grow past 0 bytes, as on a full disk (root is no exception).
class FullDisk {
public:
    FullDisk() {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // Past the size limit the kernel sends SIGXFSZ, whose default action ends the process.
        // With the signal ignored, the write fails with an error instead, and that error is what
        // the store must handle.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit drops to 0; keeping the hard limit lets the destructor raise it
        // again without privilege.
        const rlimit none{0, saved_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &none);
    }
    // The limit is restored before the handler, so no SIGXFSZ can come while the default action is
    // back in place.
    ~FullDisk() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = SIG_DFL;
};

// A process id no process has: above the kernel's highest (4194304).
constexpr long kEndedWriter = 999999999;

class IniFileTest : public ::testing::Test {
protected:
    // Every file lives in the fixture's own temporary folder, so the same names can be used in
    // every test.
    fs::path file(std::string_view name = "test.ini") const { return dir.path() / name; }

    // Writes the store and returns the file's bytes.
    std::string written(IniStore* store, std::string_view name = "out.ini") {
        // A failed write is reported here, but the file is still read, so the test then sees
        // whatever bytes are left.
        EXPECT_EQ(Ini_WriteToFile(store, file(name).string()), 0);
        return readFile(file(name));
    }

    // Reads a text into a fresh sorted store.
    IniHandle readText(const std::string& text) {
        writeFile(file("in.ini"), text);
        // The store is sorted, so the rewritten text comes out in sorted order whatever order the
        // input had.
        IniHandle store = Ini_New(1);
        EXPECT_EQ(Ini_ReadFromFile(store.get(), file("in.ini").string()), 0);
        return store;
    }

    TempDir dir;
};

// Each value is quoted and joined to its tag by " = ", each line ends in CR LF, and each section
// is closed by an empty line.
TEST_F(IniFileTest, WritesPutItemsQuotedWithCrLf) {
    IniHandle store = Ini_New(1);
    ASSERT_EQ(Ini_PutString(store.get(), "DEPTH, 300M", "Channel1", "16"), 0);
    ASSERT_EQ(Ini_PutString(store.get(), "DEPTH, 300M", "LedAtStart", "YES"), 0);
    EXPECT_EQ(written(store.get()),
              "[DEPTH, 300M]\r\nChannel1 = \"16\"\r\nLedAtStart = \"YES\"\r\n\r\n");
}

// Sorting ignores case: "Depth" comes before "DEPTH AND X", and both come before "spread". Once
// blanks are trimmed and case is ignored, " depth " matches the section "Depth", which keeps its
// first spelling. "A" replaces the item "a", and the written tag takes the new spelling.
TEST_F(IniFileTest, SortsSectionsAndTagsWithoutRegardToCase) {
    IniHandle store = Ini_New(1);
    Ini_PutString(store.get(), "spread", "b", "1");
    Ini_PutString(store.get(), "Depth", "C", "2");
    Ini_PutString(store.get(), "Depth", "a", "3");
    Ini_PutString(store.get(), "DEPTH AND X", "B", "4");
    Ini_PutString(store.get(), " depth ", "A", "5"); // same section and tag: replaces "a"
    EXPECT_EQ(written(store.get()), "[Depth]\r\nA = \"5\"\r\nC = \"2\"\r\n\r\n"
                                    "[DEPTH AND X]\r\nB = \"4\"\r\n\r\n"
                                    "[spread]\r\nb = \"1\"\r\n\r\n");
}

// In the unsorted store, section B stays first, and x joins the existing section B after z rather
// than opening a new section.
TEST_F(IniFileTest, UnsortedStoreKeepsInsertionOrder) {
    IniHandle store = Ini_New(0);
    Ini_PutString(store.get(), "B", "z", "1");
    Ini_PutString(store.get(), "A", "y", "2");
    Ini_PutString(store.get(), "B", "x", "3");
    EXPECT_EQ(written(store.get()),
              "[B]\r\nz = \"1\"\r\nx = \"3\"\r\n\r\n[A]\r\ny = \"2\"\r\n\r\n");
}

TEST_F(IniFileTest, EscapesAndSplitsLongValue) {
    // 200 characters; the escaped form is 206 long and its first line break
    // falls between the backslash and the quote of an escaped quote.
    const std::string value = std::string(79, 'a') + "\"" + "b\\c\td\x01" + std::string(114, 'z');
    // Guards the counts that the expected text is built from.
    ASSERT_EQ(value.size(), 200u);
    IniHandle store = Ini_New(1);
    ASSERT_EQ(Ini_PutString(store.get(), "S", "V", value), 0);
    // CR, LF and DEL are escaped too (\n, \r, \x7f), so no value can break a line of the file.
    ASSERT_EQ(Ini_PutString(store.get(), "S", "W", "x\ny\rz\x7f"), 0);
    // Line0001 holds 79 'a' and the backslash. Line0002 holds the quote, the 11 escaped characters
    // of b\c, the tab, d and 0x01, and then 68 'z'. Line0003 holds the last 46 'z', for 80 + 80 +
    // 46 = 206.
    const std::string expected = "[S]\r\n"
                                 "V Line0001 = \"" +
                                 std::string(79, 'a') + "\\\"\r\n" +
                                 "V Line0002 = \"\"b\\\\c\\td\\x01" + std::string(68, 'z') +
                                 "\"\r\n" + "V Line0003 = \"" + std::string(46, 'z') + "\"\r\n" +
                                 "W = \"x\\ny\\rz\\x7f\"\r\n"
                                 "\r\n";
    const std::string text = written(store.get());
    EXPECT_EQ(text, expected);

    // Reading joins the numbered lines back into V and undoes each escape; writing again must give
    // the same bytes.
    IniHandle back = readText(text);
    EXPECT_EQ(getString(back.get(), "S", "V"), value);
    EXPECT_EQ(getString(back.get(), "S", "W"), "x\ny\rz\x7f");
    EXPECT_EQ(written(back.get(), "again.ini"), expected);
}

// Splitting starts only above 80 escaped characters; a value of exactly 80 still fits on one line
// with no Line suffix.
TEST_F(IniFileTest, ValueOfExactlyEightyCharactersStaysOnOneLine) {
    IniHandle store = Ini_New(1);
    Ini_PutString(store.get(), "S", "V", std::string(80, 'q'));
    EXPECT_EQ(written(store.get()), "[S]\r\nV = \"" + std::string(80, 'q') + "\"\r\n\r\n");
}

TEST_F(IniFileTest, MultiByteCharactersAreKept) {
    IniHandle store = Ini_New(1);
    // The bytes of multi-byte characters are written as they are, not escaped the way control
    // bytes are.
    Ini_PutString(store.get(), "Språk", "Tekst", "Añadir ø");
    const std::string text = written(store.get());
    EXPECT_EQ(text, "[Språk]\r\nTekst = \"Añadir ø\"\r\n\r\n");
    IniHandle back = readText(text);
    EXPECT_EQ(getString(back.get(), "Språk", "Tekst"), "Añadir ø");
}

// Each value below targets a read rule: an empty value, outer blanks, quotes, a value long enough
// to be split, a semicolon that would start a comment outside quotes, and a section name that
// holds brackets.
TEST_F(IniFileTest, EveryWrittenFileReadsBackAsTheSameStore) {
    IniHandle store = Ini_New(1);
    Ini_PutString(store.get(), "Empty value", "e", "");
    Ini_PutString(store.get(), "Blanks", "b", "  inner  blanks  ");
    Ini_PutString(store.get(), "Quotes", "q", "\"\"");
    Ini_PutString(store.get(), "Long", "l", std::string(81, ' ') + "\\" + std::string(170, '\t'));
    Ini_PutString(store.get(), "Semicolon", "s", "; not a comment");
    // Written as "[[Brackets]]". Reading takes everything up to the last ']' as the name, so the
    // name comes back with its brackets.
    Ini_PutString(store.get(), "[Brackets]", "x", "[y]");
    const std::string first = written(store.get());
    IniHandle back = readText(first);
    // Comparing the second write with the first shows that the read lost nothing the writer can
    // express.
    EXPECT_EQ(written(back.get(), "again.ini"), first);
    EXPECT_EQ(getString(back.get(), "Blanks", "b"), "  inner  blanks  ");
    EXPECT_EQ(getString(back.get(), "Quotes", "q"), "\"\"");
    EXPECT_EQ(getString(back.get(), "Long", "l"),
              std::string(81, ' ') + "\\" + std::string(170, '\t'));
    EXPECT_EQ(getString(back.get(), "[Brackets]", "x"), "[y]");
    int result = -1;
    EXPECT_EQ(getString(back.get(), "Empty value", "e", &result), "");
    // An item with an empty value still counts as found.
    EXPECT_EQ(result, 1);
}

// A tag that is empty, holds '=' or begins with ';' could not be read back as written, and neither
// could a section holding CR LF. Each such put is refused with INI_NULL_ARGUMENT, the same code a
// null store gets.
TEST_F(IniFileTest, PutRefusesNamesTheFileCannotCarry) {
    IniHandle store = Ini_New(1);
    EXPECT_EQ(Ini_PutString(store.get(), "S", "", "v"), INI_NULL_ARGUMENT);
    EXPECT_EQ(Ini_PutString(store.get(), "S", "a=b", "v"), INI_NULL_ARGUMENT);
    EXPECT_EQ(Ini_PutString(store.get(), "S", ";a", "v"), INI_NULL_ARGUMENT);
    EXPECT_EQ(Ini_PutString(store.get(), "S\r\n", "a", "v"), INI_NULL_ARGUMENT);
    EXPECT_EQ(Ini_PutString(nullptr, "S", "a", "v"), INI_NULL_ARGUMENT);
    // None of the refused puts left the section behind.
    EXPECT_EQ(Ini_SectionExists(store.get(), "S"), 0);
}

struct ReadCase {
    const char* name;
    std::string input;
    std::string rewritten; // the store written back
};

class IniReadRules : public IniFileTest, public ::testing::WithParamInterface<ReadCase> {};

// Each input goes through a sorted store and is judged by what the store writes, so a line the
// reader drops is simply absent from rewritten.
TEST_P(IniReadRules, StoreHoldsWhatTheRulesKeep) {
    IniHandle store = readText(GetParam().input);
    EXPECT_EQ(written(store.get()), GetParam().rewritten);
}

// Unquoted values lose their outer blanks but keep inner ones and stay unquoted. Duplicates read
// from a file are kept as separate entries (B and b, x and X) where a put would replace them, and
// here they keep their file order. Numbered Line tags merge only in a run that starts at 1 with no
// gap, and "Line3" counts as 3. In LongLineCutTo255 the line is cut at 255 bytes: "k = " takes 4,
// which leaves 251 'v', rewritten as 80 + 80 + 80 + 11.
INSTANTIATE_TEST_SUITE_P(
    Lines, IniReadRules,
    ::testing::Values(
        ReadCase{"BlanksAroundTagAndValue", "[S]\r\n  channel1=  \"7\"  \r\n",
                 "[S]\r\nchannel1 = \"7\"\r\n\r\n"},
        ReadCase{"UnquotedValueKeptUnquoted", "[S]\r\nk =  plain  text \t\r\n",
                 "[S]\r\nk = plain  text\r\n\r\n"},
        ReadCase{"EmptyValueIgnored", "[S]\r\nCode =\r\nCode =   \r\nx = 1\r\n",
                 "[S]\r\nx = 1\r\n\r\n"},
        ReadCase{"EmptyQuotedValueKept", "[S]\r\nCode = \"\"\r\n", "[S]\r\nCode = \"\"\r\n\r\n"},
        ReadCase{"MissingEqualsIgnored", "[S]\r\njust words\r\nx = 1\r\n", "[S]\r\nx = 1\r\n\r\n"},
        ReadCase{"EmptyTagIgnored", "[S]\r\n = 5\r\nx = 1\r\n", "[S]\r\nx = 1\r\n\r\n"},
        ReadCase{"ValueMayHoldEquals", "[S]\r\nx = a = b\r\n", "[S]\r\nx = a = b\r\n\r\n"},
        ReadCase{"CommentsIgnored", "; top\r\n[S]\r\n   ; x = 1\r\n;y=2\r\nz = 3\r\n",
                 "[S]\r\nz = 3\r\n\r\n"},
        ReadCase{"ItemsBeforeFirstHeaderIgnored", "x = 1\r\n[S]\r\ny = 2\r\n",
                 "[S]\r\ny = 2\r\n\r\n"},
        ReadCase{"HeaderWithTrailingTextIgnored", "[A]\r\na = 1\r\n[DEPTH, 300M] x\r\nb = 2\r\n",
                 "[A]\r\na = 1\r\nb = 2\r\n\r\n"},
        ReadCase{"HeaderWithoutCloseIgnored", "[A]\r\n[B\r\nb = 2\r\n", "[A]\r\nb = 2\r\n\r\n"},
        ReadCase{"HeaderNameRunsToLastBracket", "  [ a]b ]  \r\nx = 1\r\n",
                 "[a]b]\r\nx = 1\r\n\r\n"},
        ReadCase{"DuplicateSectionsKept", "[B]\r\nx = 1\r\n[b]\r\nx = 2\r\n[A]\r\n",
                 "[A]\r\n\r\n[B]\r\nx = 1\r\n\r\n[b]\r\nx = 2\r\n\r\n"},
        ReadCase{"DuplicateTagsKept", "[S]\r\nx = 1\r\ny = 0\r\nX = 2\r\n",
                 "[S]\r\nx = 1\r\nX = 2\r\ny = 0\r\n\r\n"},
        ReadCase{"LineEndsAtLfCrOrNul", "[S]\nb = 1\rc = 2\0a = 3\r\n\r\n\n"s,
                 "[S]\r\na = 3\r\nb = 1\r\nc = 2\r\n\r\n"},
        ReadCase{"LastLineWithoutEnd", "[S]\r\nx = 1", "[S]\r\nx = 1\r\n\r\n"},
        ReadCase{"LineTagsMerged",
                 "[S]\r\nT Line0001 = \"ab\"\r\nT Line0002 = \"c\"\r\nT Line3 = \"d\"\r\n"
                 "U Line0002 = \"e\"\r\n",
                 "[S]\r\nT = \"abcd\"\r\nU Line0002 = \"e\"\r\n\r\n"},
        ReadCase{"LineTagRunStopsAtGap", "[S]\r\nT Line0001 = \"ab\"\r\nT Line0003 = \"c\"\r\n",
                 "[S]\r\nT = \"ab\"\r\nT Line0003 = \"c\"\r\n\r\n"},
        ReadCase{"LongLineCutTo255", "[S]\r\nk = " + std::string(300, 'v') + "\r\nm = 1\r\n",
                 "[S]\r\nk Line0001 = " + std::string(80, 'v') + "\r\nk Line0002 = " +
                     std::string(80, 'v') + "\r\nk Line0003 = " + std::string(80, 'v') +
                     "\r\nk Line0004 = " + std::string(11, 'v') + "\r\nm = 1\r\n\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// \q gives a plain q, and \x with two hex digits gives that byte. \x4, with only one digit before
// the closing quote, leaves "x4". In the unquoted y, \t becomes a tab and a lone trailing
// backslash is kept.
TEST_F(IniFileTest, UnescapesOnGet) {
    IniHandle store = readText("[S]\r\nx = \"a\\qb\\x4Ac\\x4f\\x4\"\r\ny = p\\tq\\\r\n");
    EXPECT_EQ(getString(store.get(), "S", "x"), "aqbJcOx4");
    EXPECT_EQ(getString(store.get(), "S", "y"), "p\tq\\");
}

// Both the section and the tag are matched after trimming blanks and ignoring case, in
// Ini_SectionExists as in the get.
TEST_F(IniFileTest, LookupsIgnoreCaseAndBlanks) {
    IniHandle store = readText("[Depth, 300M]\r\nChannel1 = \"16\"\r\n");
    EXPECT_EQ(Ini_SectionExists(store.get(), "DEPTH, 300M"), 1);
    EXPECT_EQ(Ini_SectionExists(store.get(), "  depth, 300m "), 1);
    EXPECT_EQ(Ini_SectionExists(store.get(), "DEPTH, 600M"), 0);
    EXPECT_EQ(getString(store.get(), " depth, 300M", " CHANNEL1 "), "16");
}

// A 5-byte buffer holds 4 bytes and the NUL, and a value that had to be cut still returns 1.
TEST_F(IniFileTest, GetCutsToBufferAndReportsMissing) {
    IniHandle store = readText("[S]\r\nx = \"123456\"\r\nu = \"abcø\"\r\n");
    char buffer[5] = {'#', '#', '#', '#', '#'};
    EXPECT_EQ(Ini_GetStringIntoBuffer(store.get(), "S", "x", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "1234");
    // A character is never cut in half: "ø" takes two bytes.
    EXPECT_EQ(Ini_GetStringIntoBuffer(store.get(), "S", "u", buffer, sizeof buffer), 1);
    // Only 3 of the 4 free bytes are used, since the next character does not fit whole.
    EXPECT_STREQ(buffer, "abc");

    // Refilled so that an empty result shows the miss wrote the terminator itself.
    std::fill(std::begin(buffer), std::end(buffer), '#');
    EXPECT_EQ(Ini_GetStringIntoBuffer(store.get(), "S", "Code", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    std::fill(std::begin(buffer), std::end(buffer), '#');
    EXPECT_EQ(Ini_GetStringIntoBuffer(store.get(), "T", "x", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");

    // A null store, a null buffer and a zero size are each refused.
    EXPECT_EQ(Ini_GetStringIntoBuffer(nullptr, "S", "x", buffer, sizeof buffer), INI_NULL_ARGUMENT);
    EXPECT_EQ(Ini_GetStringIntoBuffer(store.get(), "S", "x", nullptr, 5), INI_NULL_ARGUMENT);
    EXPECT_EQ(Ini_GetStringIntoBuffer(store.get(), "S", "x", buffer, 0), INI_NULL_ARGUMENT);
}

// Reading merges into what the store holds: the item put under M stays beside A and Z. Z is a
// header with no items; it is kept and written as an empty section.
TEST_F(IniFileTest, ReadAddsToWhatTheStoreHolds) {
    IniHandle store = Ini_New(1);
    Ini_PutString(store.get(), "M", "k", "v");
    writeFile(file("in.ini"), "[A]\r\nx = 1\r\n[Z]\r\n");
    EXPECT_EQ(Ini_ReadFromFile(store.get(), file("in.ini").string()), 0);
    EXPECT_EQ(written(store.get()), "[A]\r\nx = 1\r\n\r\n[M]\r\nk = \"v\"\r\n\r\n[Z]\r\n\r\n");
}

// Neither a missing file nor a folder can be opened. Both return INI_CANNOT_OPEN_FILE and add
// nothing to the store.
TEST_F(IniFileTest, UnreadableFileLeavesStoreAsItWas) {
    IniHandle store = Ini_New(1);
    Ini_PutString(store.get(), "M", "k", "v");
    EXPECT_EQ(Ini_ReadFromFile(store.get(), file("missing.ini").string()), INI_CANNOT_OPEN_FILE);
    EXPECT_EQ(Ini_ReadFromFile(store.get(), dir.path().string()), INI_CANNOT_OPEN_FILE);
    EXPECT_EQ(written(store.get()), "[M]\r\nk = \"v\"\r\n\r\n");
    EXPECT_EQ(Ini_ReadFromFile(nullptr, file("missing.ini").string()), INI_NULL_ARGUMENT);
    EXPECT_EQ(Ini_WriteToFile(nullptr, file("x.ini").string()), INI_NULL_ARGUMENT);
    EXPECT_EQ(Ini_SectionExists(nullptr, "M"), INI_NULL_ARGUMENT);
}

// Ini_Dispose sets the handle it is given to null, so the second call meets null and does nothing.
TEST_F(IniFileTest, DisposeFreesAndAcceptsNull) {
    IniHandle store = Ini_New(1);
    Ini_Dispose(store);
    EXPECT_EQ(store, nullptr);
    Ini_Dispose(store);
}

// The old 5000 bytes are entirely gone rather than overwritten only at the front, and no temporary
// file stays in the folder.
TEST_F(IniFileTest, WriteReplacesFileAndLeavesNoTemporaryFile) {
    writeFile(file("out.ini"), std::string(5000, 'x'));
    IniHandle store = Ini_New(1);
    Ini_PutString(store.get(), "S", "k", "v");
    EXPECT_EQ(written(store.get()), "[S]\r\nk = \"v\"\r\n\r\n");
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"out.ini"});
}

// The temporary file carries the writer's process id; the target appears
// only when the temporary is renamed to it, never empty on its own.
TEST_F(IniFileTest, TargetAppearsOnlyByRenamingTheWritersTemporary) {
    // The rename path must be the same whether or not the target already exists.
    for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "file existed" : "file missing");
        if (existed) {
            writeFile(file("out.ini"), "old");
        }
        IniHandle store = Ini_New(1);
        Ini_PutString(store.get(), "S", "k", "v");
        // The watch starts after the old file was written, so only the write's own events are
        // seen.
        FolderWatch watch(dir.path());
        ASSERT_EQ(Ini_WriteToFile(store.get(), file("out.ini").string()), 0);
        // The counter is 0 because no leftover of this process holds that name.
        const std::string temp = "ini$$" + std::to_string(::getpid()) + ".0.TMP";
        // There is no "removed" and no "created out.ini": the rename alone replaces the old file.
        EXPECT_EQ(watch.events(),
                  (std::vector<std::string>{"created " + temp, "renamed away " + temp,
                                            "renamed here out.ini"}));
        EXPECT_EQ(readFile(file("out.ini")), "[S]\r\nk = \"v\"\r\n\r\n");
        EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"out.ini"});
    }
}

// Temporaries that writers left behind (earlier versions named them
// "ini$$<n>.TMP", up to 999) do not take the names a new write needs.
TEST_F(IniFileTest, LeftoverTemporariesDoNotStopAWrite) {
    // Names for a writer whose process cannot exist.
    const std::string ended = "ini$$" + std::to_string(kEndedWriter) + ".";
    // This makes 1001 old-style names, 0 through 1000, and 1001 names of the ended writer. The
    // write's temporary carries this process's id, so neither set takes its name.
    for (int i = 0; i <= 1000; ++i) {
        writeFile(file("ini$$" + std::to_string(i) + ".TMP"), "");
        writeFile(file(ended + std::to_string(i) + ".TMP"), "");
    }
    writeFile(file("out.ini"), "old");
    IniHandle store = Ini_New(1);
    Ini_PutString(store.get(), "S", "k", "v");
    EXPECT_EQ(written(store.get()), "[S]\r\nk = \"v\"\r\n\r\n");
    // A write removes nobody's leftovers: that is done at start.
    EXPECT_EQ(folderEntries(dir.path()).size(), 2003u);
    EXPECT_EQ(readFile(file("ini$$1000.TMP")), "");
    EXPECT_EQ(readFile(file(ended + "0.TMP")), "");
}

TEST_F(IniFileTest, FailedWriteLeavesOldFileInPlace) {
    writeFile(file("out.ini"), "old");
    IniHandle store = Ini_New(1);
    Ini_PutString(store.get(), "S", "k", "v");
    int result = 0;
    {
        // Scoped so that the limit is lifted before the file is read back for the checks.
        FullDisk full;
        result = Ini_WriteToFile(store.get(), file("out.ini").string());
    }
    EXPECT_EQ(result, -5002);
    // The target keeps its old bytes after the failed write.
    EXPECT_EQ(readFile(file("out.ini")), "old");
    // The failed write's temporary does not stay behind.
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"out.ini"});
}

// The folder would let the user replace the file; only the file's own
// read-only mode says no, and the store must heed it. Root is not held back
// by file modes, so the write runs as an ordinary user.
TEST_F(IniFileTest, ReadOnlyTargetIsAccessDenied) {
    writeFile(file("out.ini"), "old");
    const unsigned user = unprivilegedUid();
    // Owning both the folder and the file lets the ordinary user replace the file by a rename in
    // the folder.
    ASSERT_EQ(chown(dir.path().c_str(), user, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(chown(file("out.ini").c_str(), user, static_cast<gid_t>(-1)), 0);
    fs::permissions(dir.path(), fs::perms::owner_all);
    // Only the file is read-only; the folder stays writable for its owner.
    fs::permissions(file("out.ini"), fs::perms::owner_read);
    IniHandle store = Ini_New(1);
    Ini_PutString(store.get(), "S", "k", "v");
    const std::string result = asUnprivilegedUser(
        [&]() { return std::to_string(Ini_WriteToFile(store.get(), file("out.ini").string())); });
    // The store checks the target's own mode and refuses before replacing the file.
    EXPECT_EQ(result, std::to_string(INI_ACCESS_DENIED));
    EXPECT_EQ(readFile(file("out.ini")), "old");
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"out.ini"});
}

TEST_F(IniFileTest, WriteToMissingFolderOrDirectoryFails) {
    IniHandle store = Ini_New(1);
    Ini_PutString(store.get(), "S", "k", "v");
    // A missing parent folder makes the write fail with a negative code.
    EXPECT_LT(Ini_WriteToFile(store.get(), (dir.path() / "no" / "such.ini").string()), 0);
    fs::create_directory(file("folder.ini"));
    // A folder in the target's place is not replaced, and the failed write leaves no temporary.
    EXPECT_LT(Ini_WriteToFile(store.get(), file("folder.ini").string()), 0);
    EXPECT_TRUE(fs::is_directory(file("folder.ini")));
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"folder.ini"});
}

} // namespace
