// Writes the window's texts in one language, taken from the program's own
// translation tables, as a CMake script that the help generator includes, so
// that the help pages name every control and message exactly as the window
// shows it:
//
//   HELP_L<n>        label of GUI item n
//   HELP_S<n>        string item n (the built-in text where the language has
//                    none, as in the window); HELP_S<n>.<k> its line k (from 1)
//   HELP_T<code>     name of the sensor type with that code, e.g. HELP_TC1
//   HELP_R<n>.<v>    label of the entry with value v of ring item n
//   HELP_W<n>        window text n (profile names and the like)
//
// Letters outside ASCII become numeric character references and the HTML
// specials are escaped, so that the generated pages stay plain ASCII.
//
//   helptexts en|no|es <output.cmake>
#include "i18n/strings.h"
#include "i18n/translations.h"
#include "ui/errortypes.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

namespace {

// The next code point of UTF-8 text at `i`, advancing `i`; 0xFFFD for a
// malformed sequence.
char32_t nextCodePoint(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i++);
    int extra = 0;
    char32_t cp = lead;
    if (lead >= 0xF0) {
        extra = 3;
        cp = lead & 0x07U;
    } else if (lead >= 0xE0) {
        extra = 2;
        cp = lead & 0x0FU;
    } else if (lead >= 0xC0) {
        extra = 1;
        cp = lead & 0x1FU;
    } else if (lead >= 0x80) {
        return 0xFFFD;
    }
    for (int k = 0; k < extra; ++k) {
        if (i >= text.size() || (byte(i) & 0xC0U) != 0x80U) {
            return 0xFFFD;
        }
        cp = (cp << 6U) | (byte(i++) & 0x3FU);
    }
    return cp;
}

std::string toHtml(std::string_view text) {
    std::string html;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = nextCodePoint(text, i);
        switch (cp) {
        case '&':
            html += "&amp;";
            break;
        case '<':
            html += "&lt;";
            break;
        case '>':
            html += "&gt;";
            break;
        case '"':
            html += "&quot;";
            break;
        default:
            if (cp < 0x80) {
                html += static_cast<char>(cp);
            } else {
                html += "&#" + std::to_string(static_cast<unsigned long>(cp)) + ";";
            }
        }
    }
    return html;
}

void put(std::ostream& out, const std::string& key, std::string_view text) {
    if (!text.empty()) {
        out << "set(HELP_" << key << " [=[" << toHtml(text) << "]=])\n";
    }
}

void putString(std::ostream& out, int id, std::string_view text) {
    const std::string key = "S" + std::to_string(id);
    put(out, key, text);
    if (text.find('\n') == std::string_view::npos) {
        return;
    }
    int line = 1;
    for (std::size_t start = 0; start <= text.size(); ++line) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        put(out, key + "." + std::to_string(line), text.substr(start, end - start));
        start = end + 1;
    }
}

void writeTexts(std::ostream& out, const LanguageSource& source) {
    for (int item = 0; item < kGuiItemCount; ++item) {
        put(out, "L" + std::to_string(item), source.labels[static_cast<std::size_t>(item)]);
    }
    StringTable* builtIn = nullptr;
    initStrings(builtIn);
    for (int id = 0; id < getStringsListSize(); ++id) {
        std::string text(source.strings[static_cast<std::size_t>(id)]);
        if (text.empty()) {
            getStringItemText(id, text);
        }
        putString(out, id, text);
    }
    for (int k = 0; k < kTranslatedTypeCount; ++k) {
        const TypeKey& type = kTranslatedTypes[static_cast<std::size_t>(k)];
        put(out, "T" + std::string(1, type.type) + std::to_string(type.variant),
            source.typeNames[static_cast<std::size_t>(k)]);
    }
    for (int k = 0; k < kTranslatedRingCount; ++k) {
        const RingKey& ring = kTranslatedRings[static_cast<std::size_t>(k)];
        for (int e = 0; e < ring.count; ++e) {
            const auto entry = static_cast<std::size_t>(e);
            put(out, "R" + std::to_string(ring.item) + "." + std::to_string(ring.values[entry]),
                source.ringLabels[static_cast<std::size_t>(k)][entry]);
        }
    }
    for (int id = 0; id < kWindowTextCount; ++id) {
        put(out, "W" + std::to_string(id), source.windowTexts[static_cast<std::size_t>(id)]);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: helptexts en|no|es <output.cmake>\n";
        return 2;
    }
    const std::string_view language = argv[1];
    const LanguageSource* source = language == "en"   ? &englishSource()
                                   : language == "no" ? &norwegianSource()
                                   : language == "es" ? &spanishSource()
                                                      : nullptr;
    if (source == nullptr) {
        std::cerr << "helptexts: unknown language '" << language << "'\n";
        return 2;
    }
    std::ofstream out(argv[2], std::ios::binary);
    writeTexts(out, *source);
    out.close();
    if (!out) {
        std::cerr << "helptexts: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
