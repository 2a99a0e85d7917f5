#include "fontanswers.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <link.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

extern char **environ;

namespace corvane::cli {

namespace {

constexpr char kHeader[] = "corvane-button font answers 1";
// A record is a few kilobytes; anything much larger was not written by this program.
constexpr long kMaxRecordSize = 1 << 20;

bool isAbsolute(const std::string &path)
{
    return !path.empty() && path.front() == '/';
}

std::string folderOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".")
                                      : path.substr(0, std::max<std::size_t>(slash, 1));
}

// What fontconfig would find at `path`, as one line: the file's identity, size and times, or
// why there is none. Any change to a file, or to the entries of a folder, changes its line.
std::string statLine(const std::string &path, std::time_t *changed = nullptr)
{
    struct stat info {};
    char line[256];
    if (changed)
        *changed = 0;
    if (::stat(path.c_str(), &info) != 0)
        return "e " + std::to_string(errno) + " " + path;
    std::snprintf(line, sizeof line, "s %ju %ju %o %jd %jd.%09ld %jd.%09ld ",
                  std::uintmax_t(info.st_dev), std::uintmax_t(info.st_ino), unsigned(info.st_mode),
                  std::intmax_t(info.st_size), std::intmax_t(info.st_mtim.tv_sec),
                  long(info.st_mtim.tv_nsec), std::intmax_t(info.st_ctim.tv_sec),
                  long(info.st_ctim.tv_nsec));
    if (changed)
        *changed = info.st_ctim.tv_sec;
    return line + path;
}

// Everything besides the configuration that the answers depend on: the environment that
// fontconfig and Qt read, and every file the program itself is made of (an upgraded Qt,
// fontconfig or FreeType may draw or answer differently).
std::string identity(const FontEnvironment &environment)
{
    std::vector<std::string> parts;
    for (const std::string &variable : environment.variables)
        parts.push_back("env " + variable);
    parts.push_back("fontconfig " + std::to_string(FcGetVersion()));
    parts.push_back(statLine("/proc/self/exe"));
    dl_iterate_phdr(
        [](dl_phdr_info *info, std::size_t, void *data) {
            if (info->dlpi_name && *info->dlpi_name)
                static_cast<std::vector<std::string> *>(data)->push_back(statLine(info->dlpi_name));
            return 0;
        },
        &parts);

    // FNV-1a: a change anywhere changes the key, and the record stays small.
    std::uint64_t hash = 14695981039346656037ull;
    for (const std::string &part : parts) {
        for (const char c : part + '\n') {
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ull;
        }
    }
    char key[17];
    std::snprintf(key, sizeof key, "%016" PRIx64, hash);
    return key;
}

bool readFile(const std::string &path, std::string &text, long limit)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    text.clear();
    char buffer[16384];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 && long(text.size()) <= limit)
        text.append(buffer, std::size_t(n));
    ::close(fd);
    return n == 0 && long(text.size()) <= limit;
}

void addStrings(FcStrList *list, std::set<std::string> &paths)
{
    if (!list)
        return;
    while (FcChar8 *path = FcStrListNext(list))
        paths.insert(reinterpret_cast<const char *>(path));
    FcStrListDone(list);
}

std::string attribute(const std::string &tag, const std::string &name)
{
    for (const char quote : {'"', '\''}) {
        const std::string start = name + "=" + quote;
        const std::size_t at = tag.find(start);
        if (at == std::string::npos ||
            (at > 0 && !std::isspace(static_cast<unsigned char>(tag[at - 1]))))
            continue;
        const std::size_t from = at + start.size();
        const std::size_t end = tag.find(quote, from);
        if (end != std::string::npos)
            return tag.substr(from, end - from);
    }
    return {};
}

// Adds every place an <include> in the configuration file `file` may be read from, found or
// not: a file created there later changes the configuration, and fontconfig does not report
// the ones it did not find.
bool addIncludes(const FontEnvironment &environment, const std::string &file,
                 const std::string &configFolder, std::set<std::string> &paths, std::string &why)
{
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return true; // a folder of configuration files; its own files are listed as well
    std::string text;
    if (!readFile(file, text, kMaxRecordSize)) {
        why = "a configuration file cannot be read: " + file;
        return false;
    }
    for (std::size_t at = 0; (at = text.find("<!--", at)) != std::string::npos;) {
        const std::size_t end = text.find("-->", at + 4);
        text.erase(at, end == std::string::npos ? std::string::npos : end + 3 - at);
    }
    const std::string &home = environment.home;
    for (std::size_t at = 0; (at = text.find("<include", at)) != std::string::npos;) {
        const std::size_t tagEnd = text.find('>', at);
        if (tagEnd == std::string::npos)
            break;
        const std::string tag = text.substr(at, tagEnd - at);
        at = tagEnd;
        if (tag.size() > 8 && !std::isspace(static_cast<unsigned char>(tag[8])))
            continue; // <includesomething>
        if (!tag.empty() && tag.back() == '/')
            continue; // an empty <include/> names nothing
        const std::size_t close = text.find("</include>", tagEnd);
        if (close == std::string::npos) {
            why = "an <include> in " + file + " is not closed";
            return false;
        }
        std::string name = text.substr(tagEnd + 1, close - tagEnd - 1);
        name.erase(0, name.find_first_not_of(" \t\r\n"));
        name.erase(name.find_last_not_of(" \t\r\n") + 1);
        if (name.empty())
            continue;
        if (name.find_first_of("&<") != std::string::npos) {
            why = "an <include> in " + file + " is written in a way this record does not follow";
            return false;
        }
        const std::string prefix = attribute(tag, "prefix");
        if (prefix.empty() && tag.find("prefix") != std::string::npos) {
            why = "an <include> in " + file +
                  " gives its prefix in a way this record does not follow";
            return false;
        }
        if (prefix == "xdg") {
            const std::string &xdg = environment.configHome;
            paths.insert((isAbsolute(xdg) ? xdg : home + "/.config") + "/" + name);
        } else if (prefix == "relative") {
            paths.insert(folderOf(file) + "/" + name);
        } else if (!prefix.empty() && prefix != "default") {
            why = "an <include> in " + file + " has the prefix \"" + prefix + "\"";
            return false;
        } else if (name.front() == '~') {
            paths.insert(home + name.substr(1));
        } else if (isAbsolute(name)) {
            paths.insert(name);
        } else {
            // Relative names are looked for in fontconfig's own folder; beside the including
            // file as well, in case this fontconfig does that.
            paths.insert(configFolder + "/" + name);
            paths.insert(folderOf(file) + "/" + name);
        }
    }
    return true;
}

// Every file and folder, found or not, that the current configuration came from.
bool configurationInputs(const FontEnvironment &environment, std::set<std::string> &paths,
                         std::string &why)
{
    FcConfig *config = FcConfigGetCurrent();
    std::set<std::string> files;
    addStrings(FcConfigGetConfigFiles(config), files);
    FcChar8 *main = FcConfigGetFilename(config, nullptr);
    if (!main) {
        why = "fontconfig has no configuration file";
        return false;
    }
    const std::string mainFile = reinterpret_cast<const char *>(main);
    FcStrFree(main);
    files.insert(mainFile);
    for (const std::string &file : files)
        if (!addIncludes(environment, file, folderOf(mainFile), paths, why))
            return false;
    paths.insert(files.begin(), files.end());
    addStrings(FcConfigGetConfigDirs(config), paths);
    addStrings(FcConfigGetFontDirs(config), paths);
    // A font changed in place leaves its folder as it was; what fontconfig then reads of it
    // comes from a cache file that fc-cache replaces.
    addStrings(FcConfigGetCacheDirs(config), paths);
    return true;
}

// What Qt's fontconfig database takes from fontconfig for one engine: it asks with the
// engine's family, file, face and size, and reads smoothing, auto-hinting and the LCD filter
// from the match, keeping its own default where the match says nothing (hinting and sub-pixel
// order do not count: the button font asks for neither).
struct Answers {
    bool matched = false;
    bool antialias = true;
    bool autohint = false;
    int lcdFilter = 1; // FT_LCD_FILTER_DEFAULT

    bool operator==(const Answers &) const = default;
};

Answers answersFor(FcConfig *config, const EngineRequest &request)
{
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY,
                       reinterpret_cast<const FcChar8 *>(request.family.c_str()));
    if (!request.file.empty()) {
        FcPatternAddString(pattern, FC_FILE,
                           reinterpret_cast<const FcChar8 *>(request.file.c_str()));
        FcPatternAddInteger(pattern, FC_INDEX, request.index);
    }
    if (request.pixelSize > 0.1)
        FcPatternAddDouble(pattern, FC_PIXEL_SIZE, request.pixelSize);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    Answers answers;
    if (!match)
        return answers;
    answers.matched = true;
    FcBool flag = FcFalse;
    if (FcPatternGetBool(match, FC_ANTIALIAS, 0, &flag) == FcResultMatch)
        answers.antialias = flag;
    if (FcPatternGetBool(match, FC_AUTOHINT, 0, &flag) == FcResultMatch)
        answers.autohint = flag;
    FcPatternGetInteger(match, FC_LCD_FILTER, 0, &answers.lcdFilter);
    FcPatternDestroy(match);
    return answers;
}

// An empty configuration holding the same application fonts as `full`, as Qt adds them: what
// a run on startEmptyFontconfig() matches against.
FcConfig *emptyWithApplicationFonts(FcConfig *full)
{
    FcFontSet *fonts = FcConfigGetFonts(full, FcSetApplication);
    if (!fonts)
        return nullptr;
    FcConfig *empty = FcConfigCreate();
    if (!empty || !FcConfigBuildFonts(empty)) {
        if (empty)
            FcConfigDestroy(empty);
        return nullptr;
    }
    // Adding a file that is not there makes the (empty) set of application fonts, as Qt does.
    FcConfigAppFontAddFile(empty, reinterpret_cast<const FcChar8 *>(":/non-existent"));
    FcFontSet *set = FcConfigGetFonts(empty, FcSetApplication);
    if (!set) {
        FcConfigDestroy(empty);
        return nullptr;
    }
    for (int i = 0; i < fonts->nfont; ++i)
        FcFontSetAdd(set, FcPatternDuplicate(fonts->fonts[i]));
    return empty;
}

bool writeRecord(const std::string &path, const std::string &text)
{
    // The cache folder may not exist yet; only the user may look into it.
    for (const std::string &folder : {folderOf(folderOf(path)), folderOf(path)})
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n <= 0)
            break;
        written += std::size_t(n);
    }
    // Another run may read the record at any moment: it sees the old one or the new one whole.
    const bool ok = ::close(fd) == 0 && written == text.size() &&
                    ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}

} // namespace

bool drawsAll(const PrintableSet &set, const std::string &text)
{
    return std::all_of(text.begin(), text.end(), [&](char c) {
        const auto code = static_cast<unsigned char>(c);
        return code >= 0x20 && code <= 0x7e && set.test(code - 0x20);
    });
}

FontEnvironment fontEnvironment()
{
    FontEnvironment environment;
    static constexpr const char *kNames[] = {"HOME",
                                             "LANG",
                                             "LANGUAGE",
                                             "LC_ALL",
                                             "LC_CTYPE",
                                             "LC_MESSAGES",
                                             "XDG_CACHE_HOME",
                                             "XDG_CONFIG_DIRS",
                                             "XDG_CONFIG_HOME",
                                             "XDG_CURRENT_DESKTOP",
                                             "XDG_DATA_DIRS",
                                             "XDG_DATA_HOME"};
    for (char **entry = environ; entry && *entry; ++entry) {
        const std::string variable = *entry;
        const std::string name = variable.substr(0, variable.find('='));
        const bool counts =
            name.rfind("FC_", 0) == 0 || name.rfind("QT_", 0) == 0 ||
            std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
        if (counts)
            environment.variables.push_back(variable);
    }
    std::sort(environment.variables.begin(), environment.variables.end());
    const auto value = [](const char *name) {
        const char *text = std::getenv(name);
        return std::string(text ? text : "");
    };
    environment.home = value("HOME");
    environment.configHome = value("XDG_CONFIG_HOME");
    // Settings that make fontconfig read other files than the ones it reports, or read them
    // in ways the record does not follow.
    for (const char *name :
         {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "FC_DEBUG"})
        if (std::getenv(name))
            environment.refusal = "fontconfig is steered by the environment";
    std::string cache = value("XDG_CACHE_HOME");
    if (!isAbsolute(cache))
        cache = isAbsolute(environment.home) ? environment.home + "/.cache" : std::string();
    if (!cache.empty())
        environment.answersPath = cache + "/corvane-button/font-answers";
    return environment;
}

std::optional<PrintableSet> loadFontAnswers(const FontEnvironment &environment, std::string &why)
{
    if (environment.refusal) {
        why = environment.refusal;
        return std::nullopt;
    }
    std::string text;
    if (environment.answersPath.empty() ||
        !readFile(environment.answersPath, text, kMaxRecordSize)) {
        why = "no answers kept";
        return std::nullopt;
    }
    const auto fail = [&why](const char *reason) -> std::optional<PrintableSet> {
        why = reason;
        return std::nullopt;
    };
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            return fail("the kept answers are cut short");
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    if (lines.size() < 4 || lines.front() != kHeader || lines.back() != "end" ||
        lines[1].rfind("key ", 0) != 0 || lines[2].rfind("printable ", 0) != 0 ||
        lines[2].size() != 10 + PrintableSet().size() ||
        lines[2].find_first_not_of("01", 10) != std::string::npos)
        return fail("the kept answers are not in this program's form");
    if (lines[1].substr(4) != identity(environment))
        return fail("the program, its libraries or the environment changed");
    for (std::size_t i = 3; i + 1 < lines.size(); ++i) {
        const std::string &line = lines[i];
        // "s <7 fields> PATH" or "e <errno> PATH": the path is what follows the fields.
        std::size_t at = 0;
        for (int field = 0; field < (line.rfind("s ", 0) == 0 ? 7 : 2) && at != std::string::npos;
             ++field)
            at = line.find(' ', at + 1);
        if (at == std::string::npos || line.size() == at + 1)
            return fail("the kept answers are not in this program's form");
        if (statLine(line.substr(at + 1)) != line)
            return fail("fontconfig's configuration or fonts changed");
    }
    return PrintableSet(lines[2].substr(10));
}

bool saveFontAnswers(const FontEnvironment &environment, const std::vector<EngineRequest> &engines,
                     const PrintableSet &printable, std::time_t readSince, std::string &why)
{
    if (environment.refusal) {
        why = environment.refusal;
        return false;
    }
    if (environment.answersPath.empty()) {
        why = "there is no cache folder";
        return false;
    }
    std::set<std::string> inputs;
    if (!configurationInputs(environment, inputs, why))
        return false;

    FcConfig *full = FcConfigGetCurrent();
    FcConfig *empty = emptyWithApplicationFonts(full);
    if (!empty) {
        why = "the button font is not among fontconfig's application fonts";
        return false;
    }
    bool same = true;
    for (const EngineRequest &engine : engines)
        same = same && answersFor(full, engine) == answersFor(empty, engine);
    FcConfigDestroy(empty);
    if (!same) {
        why = "fontconfig's configuration changes how the button font is drawn";
        return false;
    }

    std::string record = std::string(kHeader) + "\nkey " + identity(environment) + "\nprintable " +
                         printable.to_string() + "\n";
    for (const std::string &input : inputs) {
        if (input.find('\n') != std::string::npos) {
            why = "a configuration path holds a line break";
            return false;
        }
        std::time_t changed = 0;
        record += statLine(input, &changed) + "\n";
        // A file changed since fontconfig began reading may hold what it did not read. The
        // kernel's clock for file times runs a little behind, hence the second to spare.
        if (changed >= readSince - 1) {
            why = "fontconfig's configuration changed while it was read";
            return false;
        }
    }
    record += "end\n";
    if (!writeRecord(environment.answersPath, record)) {
        why = "the answers cannot be written to " + environment.answersPath;
        return false;
    }
    return true;
}

void startEmptyFontconfig()
{
    FcConfig *config = FcConfigCreate();
    if (!config)
        return;
    if (FcConfigBuildFonts(config))
        FcConfigSetCurrent(config);
    // The current configuration holds a reference of its own.
    FcConfigDestroy(config);
}

} // namespace corvane::cli
