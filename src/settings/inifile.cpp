/*
 * Loads an INI file into an in-memory store of sections and their tag/value items, answers lookups
 * and updates on it, and writes it back through replaceFile with temporary names of its own.
 * Values stay in escaped form from reading to writing and are unescaped only when handed out. With
 * automaticSorting set, sections and items are kept in case-insensitive order so that lookups can
 * binary-search: sortAll runs after each read, and puts insert at the sorted place. A value longer
 * than 80 bytes is written as numbered "<tag> Line0001", "Line0002", ... lines, which
 * mergeLineTags joins again on reading.
 */
#include "settings/inifile.h"

#include "reporting/fixedtext.h"
#include "settings/atomicfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// One "tag = value" line; quoted records whether the value was wrapped in double quotes, which
// format writes back around it.
struct IniItem {
    std::string tag;
    std::string value; // escaped form, as in the file
    bool quoted = false;
};

// A bracketed section and its items, in file order or in sorted order when the store sorts.
struct IniSection {
    std::string name;
    std::vector<IniItem> items;
};

// LineReader keeps this many bytes of a longer line and drops the rest of it.
constexpr std::size_t kMaxLineLength = 255;
// Escaped values longer than this are split by format into numbered line tags; a 200-byte value
// becomes lines of 80, 80 and 40 bytes.
constexpr std::size_t kMaxValuePerLine = 80;
// With attempts running from 0, kIniTempNames tries 1000 names per writer.
constexpr int kMaxTempCounter = 999;
// The leading space is part of the marker, so "X Line1" matches and "XLine1" does not.
constexpr std::string_view kLineTagWord = " Line";

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && isBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Case-insensitive three-way comparison (ASCII letters only, bytes otherwise).
int compareNoCase(std::string_view a, std::string_view b) {
    // The shared prefix is compared first; when it matches, the shorter string sorts first, so
    // "abc" comes before "ABCD".
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(lower(a[i]));
        const auto cb = static_cast<unsigned char>(lower(b[i]));
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

bool lessNoCase(std::string_view a, std::string_view b) {
    return compareNoCase(a, b) < 0;
}

bool isControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

// Makes a value fit on one quoted line: quote and backslash get a backslash, tab, LF and CR get
// letter escapes, and other control bytes become two lowercase hex digits, so byte 1 is written
// "\x01".
std::string escape(std::string_view value) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(value.size());
    for (const char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        switch (ch) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (isControl(c)) {
                out += "\\x";
                out += kHex[c >> 4];
                out += kHex[c & 0x0F];
            } else {
                out += ch; // bytes of multi-byte characters are copied as they are
            }
        }
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Reverses escape; an unknown escape keeps just the escaped character ("\q" gives "q"), and "\x"
// without two hex digits after it gives a plain "x", so "\x41" yields "A" but "\x4" yields "x4".
std::string unescape(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i]; // a lone backslash at the end stays as it is
            continue;
        }
        const char next = value[++i];
        switch (next) {
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'x':
            if (i + 2 < value.size() && hexValue(value[i + 1]) >= 0 &&
                hexValue(value[i + 2]) >= 0) {
                out += static_cast<char>(hexValue(value[i + 1]) * 16 + hexValue(value[i + 2]));
                i += 2;
            } else {
                out += 'x';
            }
            break;
        default:
            out += next;
        }
    }
    return out;
}

// A tag of the form "<base> Line<digits>": the base and the number, or a
// number of 0 when the tag has another form.
long lineTagNumber(std::string_view tag, std::string_view& base) {
    // The last marker counts; one at position 0 would leave an empty base and is rejected.
    const std::size_t at = tag.rfind(kLineTagWord);
    if (at == std::string_view::npos || at == 0) {
        return 0;
    }
    const std::string_view digits = tag.substr(at + kLineTagWord.size());
    // At most nine digits keep the number inside a long's range; "%04d" numbers such as "0012"
    // read back as 12.
    if (digits.empty() || digits.size() > 9) {
        return 0;
    }
    long number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return 0;
        }
        number = number * 10 + (c - '0');
    }
    base = tag.substr(0, at);
    return number;
}

// Joins each run of "<tag> Line1", "<tag> Line2", ... into one item "<tag>".
void mergeLineTags(std::vector<IniItem>& items) {
    std::vector<IniItem> merged;
    merged.reserve(items.size());
    for (std::size_t i = 0; i < items.size();) {
        std::string_view base;
        // Only a tag numbered 1 starts a run; a "Line2" with no Line1 before it stays a separate
        // item.
        if (lineTagNumber(items[i].tag, base) != 1) {
            merged.push_back(std::move(items[i]));
            ++i;
            continue;
        }
        // The merged item takes its quoted flag from the first line.
        IniItem whole{std::string(base), std::move(items[i].value), items[i].quoted};
        long expected = 2;
        std::size_t j = i + 1;
        for (; j < items.size(); ++j, ++expected) {
            std::string_view nextBase;
            // A run ends at a gap in the numbers or at a different base, compared without case;
            // the pieces are joined without separators, undoing the 80-byte split of format.
            if (lineTagNumber(items[j].tag, nextBase) != expected ||
                compareNoCase(nextBase, whole.tag) != 0) {
                break;
            }
            whole.value += items[j].value;
        }
        merged.push_back(std::move(whole));
        i = j;
    }
    items = std::move(merged);
}

// Maps an errno from opening or replacing the file to the store's result codes; any other errno
// becomes INI_IO_ERROR.
int errnoResult(int error) {
    if (error == EACCES || error == EPERM || error == EROFS) {
        return INI_ACCESS_DENIED;
    }
    if (error == ENOMEM) {
        return INI_OUT_OF_MEMORY;
    }
    return INI_IO_ERROR;
}

// An existing target must open for reading and writing. The target itself is
// never created here (a crash would leave it empty): whether a missing one can
// be made shows when the temporary file is created beside it.
int checkWritable(const fs::path& target) {
    const int fd = ::open(target.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return 0;
    }
    return errno == ENOENT ? 0 : errnoResult(errno);
}

constexpr std::string_view kTempPrefix = "ini$$";
constexpr std::string_view kTempSuffix = ".TMP";

// "ini$$<writer's process id>.<attempt>.TMP" beside the target.
std::string iniTempName(const fs::path& /*target*/, pid_t writer, int attempt) {
    return std::string(kTempPrefix) + std::to_string(writer) + "." + std::to_string(attempt) +
           std::string(kTempSuffix);
}

// Earlier versions named theirs "ini$$<counter>.TMP", without the writer.
pid_t iniTempWriter(std::string_view name) {
    // The length test keeps the middle non-empty, so "ini$$.TMP" is not taken as a temporary.
    if (name.size() <= kTempPrefix.size() + kTempSuffix.size() || !name.starts_with(kTempPrefix) ||
        !name.ends_with(kTempSuffix)) {
        return kNotATemporary;
    }
    const std::string_view middle =
        name.substr(kTempPrefix.size(), name.size() - kTempPrefix.size() - kTempSuffix.size());
    // All digits is the counter form, e.g. "ini$$12.TMP", which names no writer; "ini$$4321.7.TMP"
    // gives writer 4321.
    if (middle.find_first_not_of("0123456789") == std::string_view::npos) {
        return kWriterNotNamed;
    }
    return writerBeforeAttempt(middle);
}

void appendLine(std::string& out, std::string_view tag, std::string_view value, bool quoted) {
    out += tag;
    out += " = ";
    if (quoted) {
        out += '"';
    }
    out += value;
    if (quoted) {
        out += '"';
    }
    out += "\r\n";
}

// Zero-padded to four digits: tag "Path" and number 3 give "Path Line0003".
std::string formatLineTag(std::string_view tag, int number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04d", number);
    return std::string(tag) + std::string(kLineTagWord) + digits;
}

// Splits a file into lines ending at CR, LF or NUL, keeping at most 255
// bytes of each; empty lines are not reported.
class LineReader {
public:
    // The reader does not own the file; the caller closes it.
    explicit LineReader(std::FILE* file) : file_(file) {}

    // false at the end of the file (or on a read error: see failed()).
    bool next(std::string& line) {
        line.clear();
        for (;;) {
            const int c = std::getc(file_);
            // End of file and a read error both end here; a last line without a line end is still
            // returned.
            if (c == EOF) {
                if (!line.empty()) {
                    return true;
                }
                return false;
            }
            // Runs of line ends yield no empty lines, so CRLF counts as one ending.
            if (c == '\r' || c == '\n' || c == '\0') {
                if (!line.empty()) {
                    return true;
                }
                continue;
            }
            // Bytes past 255 are read and dropped, so the next call starts at the following line.
            if (line.size() < kMaxLineLength) {
                line += static_cast<char>(c);
            }
        }
    }

    bool failed() const { return std::ferror(file_) != 0; }

private:
    std::FILE* file_;
};

} // namespace

// iniTempWriter lets removeLeftoverTemporaries tell INI temporaries of ended writers from those
// being written.
const TempFileNames kIniTempNames{iniTempName, kMaxTempCounter + 1, iniTempWriter};

// Holds the parsed file; find and findItem rely on the vectors being in lessNoCase order whenever
// automaticSorting is set, which sortAll and the upper_bound inserts of Ini_PutString keep.
struct IniStore {
    bool automaticSorting = true;
    bool checkDuplicates = true;
    std::vector<IniSection> sections;

    IniSection* find(std::string_view name) {
        name = trim(name);
        if (automaticSorting) {
            // lower_bound gives the first section not below the name, which matches only if it
            // compares equal; of equal duplicates the first is returned.
            auto it = std::lower_bound(
                sections.begin(), sections.end(), name,
                [](const IniSection& s, std::string_view n) { return lessNoCase(s.name, n); });
            return (it != sections.end() && compareNoCase(it->name, name) == 0) ? &*it : nullptr;
        }
        auto it = std::find_if(sections.begin(), sections.end(), [&](const IniSection& s) {
            return compareNoCase(s.name, name) == 0;
        });
        return it != sections.end() ? &*it : nullptr;
    }

    const IniItem* findItem(const IniSection& section, std::string_view tag) const {
        tag = trim(tag);
        const auto& items = section.items;
        if (automaticSorting) {
            auto it = std::lower_bound(
                items.begin(), items.end(), tag,
                [](const IniItem& i, std::string_view t) { return lessNoCase(i.tag, t); });
            return (it != items.end() && compareNoCase(it->tag, tag) == 0) ? &*it : nullptr;
        }
        auto it = std::find_if(items.begin(), items.end(),
                               [&](const IniItem& i) { return compareNoCase(i.tag, tag) == 0; });
        return it != items.end() ? &*it : nullptr;
    }

    // stable_sort keeps duplicate sections and tags in file order, so the first one read stays the
    // one the finds return.
    void sortAll() {
        std::stable_sort(
            sections.begin(), sections.end(),
            [](const IniSection& a, const IniSection& b) { return lessNoCase(a.name, b.name); });
        for (auto& section : sections) {
            std::stable_sort(
                section.items.begin(), section.items.end(),
                [](const IniItem& a, const IniItem& b) { return lessNoCase(a.tag, b.tag); });
        }
    }

    // Parses one line that is not empty; invalid lines change nothing.
    void parseLine(std::string_view line, IniSection*& current) {
        line = trim(line);
        if (line.empty() || line.front() == ';') {
            return;
        }
        // A header needs its last ']' followed only by blanks; the name between is trimmed, and a
        // repeated name adds another section rather than joining the first.
        if (line.front() == '[') {
            const std::size_t close = line.rfind(']');
            if (close == std::string_view::npos || !trim(line.substr(close + 1)).empty()) {
                return;
            }
            sections.push_back(IniSection{std::string(trim(line.substr(1, close - 1))), {}});
            // current points into sections; it stays valid because only this branch grows the
            // vector, and it resets current right after.
            current = &sections.back();
            return;
        }
        const std::size_t equals = line.find('=');
        // Items before the first section header are dropped.
        if (equals == std::string_view::npos || current == nullptr) {
            return;
        }
        const std::string_view tag = trim(line.substr(0, equals));
        std::string_view value = trim(line.substr(equals + 1));
        // An empty value drops the line; a stored empty string survives because it is written
        // quoted, as two quote characters.
        if (tag.empty() || value.empty()) {
            return;
        }
        bool quoted = false;
        // A lone '"' is too short to be a quoted pair and stays as the value.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
            quoted = true;
        }
        current->items.push_back(IniItem{std::string(tag), std::string(value), quoted});
    }

    // Each section ends with a blank line; the escaped text is split and each piece gets its own
    // quotes, so blanks at a piece's edges survive the trim on reading.
    std::string format() const {
        std::string out;
        for (const auto& section : sections) {
            out += '[';
            out += section.name;
            out += "]\r\n";
            for (const auto& item : section.items) {
                if (item.value.size() <= kMaxValuePerLine) {
                    appendLine(out, item.tag, item.value, item.quoted);
                    continue;
                }
                int number = 1;
                for (std::size_t at = 0; at < item.value.size(); at += kMaxValuePerLine) {
                    appendLine(out, formatLineTag(item.tag, number++),
                               std::string_view(item.value).substr(at, kMaxValuePerLine),
                               item.quoted);
                }
            }
            out += "\r\n";
        }
        return out;
    }
};

void IniDeleter::operator()(IniStore* store) const {
    delete store;
}

IniHandle Ini_New(int automaticSorting) {
    // nothrow new leaves the handle empty when memory runs out, so callers test it rather than
    // catch; duplicate checking stays on.
    IniHandle handle(new (std::nothrow) IniStore);
    if (handle) {
        handle->automaticSorting = automaticSorting != 0;
    }
    return handle;
}

void Ini_Dispose(IniHandle& handle) {
    handle.reset();
}

// Adds what the file holds to the store's current contents; nothing is cleared first.
int Ini_ReadFromFile(IniStore* handle, std::string_view path) {
    if (handle == nullptr) {
        return INI_NULL_ARGUMENT;
    }
    const std::string name(path);
    std::error_code ec;
    // A directory gives INI_CANNOT_OPEN_FILE here rather than a later read error.
    if (fs::is_directory(name, ec)) {
        return INI_CANNOT_OPEN_FILE;
    }
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr) {
        return INI_CANNOT_OPEN_FILE;
    }
    int result = 0;
    try {
        LineReader reader(file);
        std::string line;
        IniSection* current = nullptr;
        while (reader.next(line)) {
            handle->parseLine(line, current);
        }
        if (reader.failed()) {
            result = INI_IO_ERROR;
        }
    } catch (const std::bad_alloc&) {
        result = INI_OUT_OF_MEMORY;
    }
    // Closed both after a finished read and after an allocation failure, before merging and
    // sorting.
    std::fclose(file);
    // Merging and sorting run after an error too, so whatever was read is left in order for
    // lookups.
    try {
        for (auto& section : handle->sections) {
            mergeLineTags(section.items);
        }
        if (handle->automaticSorting) {
            handle->sortAll();
        }
    } catch (const std::bad_alloc&) {
        result = INI_OUT_OF_MEMORY;
    }
    return result;
}

int Ini_WriteToFile(IniStore* handle, std::string_view path) {
    if (handle == nullptr || path.empty()) {
        return INI_NULL_ARGUMENT;
    }
    // Links are resolved first so that the access check and replaceFile act on the file the link
    // names; the link itself stays in place.
    const fs::path target = followLinks(fs::path(path));
    if (const int check = checkWritable(target); check != 0) {
        return check;
    }
    std::string text;
    try {
        text = handle->format();
    } catch (const std::bad_alloc&) {
        return INI_OUT_OF_MEMORY;
    }
    // replaceFile returns an errno, which errnoResult maps to a result code.
    if (const int error = replaceFile(target, text, kIniTempNames); error != 0) {
        return errnoResult(error);
    }
    return 0;
}

int Ini_SectionExists(IniStore* handle, std::string_view sectionName) {
    if (handle == nullptr) {
        return INI_NULL_ARGUMENT;
    }
    // 1 or 0, so a negative result can only mean a missing handle.
    return handle->find(sectionName) != nullptr ? 1 : 0;
}

int Ini_GetStringIntoBuffer(IniStore* handle, std::string_view sectionName, std::string_view tag,
                            char* buffer, std::size_t bufferSize) {
    if (handle == nullptr || buffer == nullptr || bufferSize == 0) {
        return INI_NULL_ARGUMENT;
    }
    // Emptied first, so a missing section or tag leaves an empty string and returns 0; 1 means the
    // item was found.
    buffer[0] = '\0';
    const IniSection* section = handle->find(sectionName);
    const IniItem* item = section != nullptr ? handle->findItem(*section, tag) : nullptr;
    if (item == nullptr) {
        return 0;
    }
    try {
        const std::string value = unescape(item->value);
        // fittingLength gets bufferSize - 1 as its limit, leaving the last byte for the
        // terminating NUL.
        const std::size_t n = fittingLength(value, bufferSize - 1);
        std::memcpy(buffer, value.data(), n);
        buffer[n] = '\0';
    } catch (const std::bad_alloc&) {
        return INI_OUT_OF_MEMORY;
    }
    return 1;
}

int Ini_PutString(IniStore* handle, std::string_view sectionName, std::string_view tag,
                  std::string_view value) {
    if (handle == nullptr) {
        return INI_NULL_ARGUMENT;
    }
    // Trimmed as lookups and parseLine trim, so the stored names match what reading the file back
    // would give.
    sectionName = trim(sectionName);
    tag = trim(tag);
    // Names that the file format cannot carry would not read back as written.
    constexpr std::string_view kLineEnds("\r\n\0", 3);
    // Each rule matches a parse step: a leading '[' would read as a header, ';' as a comment, '='
    // would end the tag early, and a line end would split the line; section names are checked for
    // line ends only.
    if (tag.empty() || tag.front() == '[' || tag.front() == ';' ||
        tag.find_first_of(kLineEnds) != std::string_view::npos ||
        tag.find('=') != std::string_view::npos ||
        sectionName.find_first_of(kLineEnds) != std::string_view::npos) {
        return INI_NULL_ARGUMENT;
    }
    try {
        IniSection* section = handle->find(sectionName);
        auto& sections = handle->sections;
        if (section == nullptr) {
            // A new section goes at the end, or after any equal names in sorted order, which keeps
            // find's binary search valid.
            auto at = sections.end();
            if (handle->automaticSorting) {
                at = std::upper_bound(
                    sections.begin(), sections.end(), sectionName,
                    [](std::string_view n, const IniSection& s) { return lessNoCase(n, s.name); });
            }
            section = &*sections.insert(at, IniSection{std::string(sectionName), {}});
        }
        auto& items = section->items;
        // Removes every item with this tag, so a put replaces the value instead of adding a second
        // one.
        if (handle->checkDuplicates) {
            std::erase_if(items, [&](const IniItem& i) { return compareNoCase(i.tag, tag) == 0; });
        }
        // Stored escaped and quoted, so edge blanks and quotes read back as written: the value '
        // a"b' becomes the line tag = " a\"b".
        IniItem item{std::string(tag), escape(value), true};
        auto at = items.end();
        if (handle->automaticSorting) {
            at = std::upper_bound(
                items.begin(), items.end(), tag,
                [](std::string_view t, const IniItem& i) { return lessNoCase(t, i.tag); });
        }
        items.insert(at, std::move(item));
    } catch (const std::bad_alloc&) {
        return INI_OUT_OF_MEMORY;
    }
    return 0;
}
