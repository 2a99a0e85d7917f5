#pragma once

#include <bitset>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace corvane::cli {

// Reading fontconfig's configuration costs a renderer call about as much as everything else
// it does after start-up. A call that draws only the embedded button font needs none of it,
// as long as the configuration leaves that font alone and installs no "LCARS": then an empty
// configuration draws the same pixels. A run that did read the configuration checks that and
// keeps the answer, with every file and folder the configuration came from, for the next.

// A font engine Qt made for the button text; what fontconfig's answers for it depend on.
struct EngineRequest {
    std::string family;
    std::string file; // as Qt names it; the embedded font's is a resource path
    int index = 0;
    double pixelSize = 0;

    bool operator==(const EngineRequest &) const = default;
};

// The printable ASCII characters, U+0020 to U+007E, that the button font draws itself.
using PrintableSet = std::bitset<95>;

// Whether every character of `text` (UTF-8) is in `set`.
bool drawsAll(const PrintableSet &set, const std::string &text);

// What of the environment counts for fonts, taken once for reading and keeping the answers.
struct FontEnvironment {
    std::vector<std::string> variables; // "NAME=value" that fontconfig and Qt read, sorted
    std::string home;
    std::string configHome;        // XDG_CONFIG_HOME as set
    std::string answersPath;       // in the user's cache folder; empty when there is none
    const char *refusal = nullptr; // why no answers can stand in for the configuration
};

FontEnvironment fontEnvironment();

// The kept answers, when they were kept by this program with these libraries and this
// environment, and every file and folder that fontconfig's configuration came from is as it
// was then. Otherwise nothing, and `why` says what did not hold.
std::optional<PrintableSet> loadFontAnswers(const FontEnvironment &environment, std::string &why);

// Keeps the answers when fontconfig's current configuration, fully read from `readSince` on,
// gives the engines in `engines` (all of the embedded font) the same answers as an empty one
// and nothing it came from changed since. False, with `why`, when that does not hold or they
// cannot be kept.
bool saveFontAnswers(const FontEnvironment &environment, const std::vector<EngineRequest> &engines,
                     const PrintableSet &printable, std::time_t readSince, std::string &why);

// Makes an empty configuration fontconfig's current one: no system fonts, no rules.
void startEmptyFontconfig();

} // namespace corvane::cli
