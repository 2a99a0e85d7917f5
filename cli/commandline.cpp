#include "commandline.h"

#include "batchlist.h"
#include "batchrunner.h"
#include "buttonrenderer.h"
#include "composer.h"
#include "corvane_version.h"
#include "fieldquote.h"
#include "folderwriter.h"
#include "listinput.h"
#include "templates.h"
#include "windowsnames.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTextStream>

#include <cerrno>
#include <optional>
#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

namespace corvane::cli {

namespace {

constexpr auto kProgramName = "corvane-button";

constexpr ImageFormat kDefaultFormat = ImageFormat::Bmp;
// A list whose lines were not counted: read from a pipe, or no progress shown.
constexpr qint64 kUnknownTotal = -1;

// Items as a sentence lists them ("bmp or png", "bmp, png or gif").
QString sentenceList(QStringList items)
{
    const QString last = items.takeLast();
    return items.isEmpty() ? last : items.join(u", ") + QStringLiteral(" or ") + last;
}

// The format names as a sentence lists them, with `defaultMark` after the default's name.
QString formatChoices(const QString &defaultMark = {})
{
    QStringList names;
    for (const ImageFormat format : kImageFormats)
        names.append(imageFormatName(format) +
                     (format == kDefaultFormat ? defaultMark : QString()));
    return sentenceList(names);
}

// %1 is the format names, %2 the default format, %3 the highest template index, %4 the
// longest text, %5 the longest list line, %6 the largest scale, %7 the characters a name
// may not hold and %8 what stops a batch.
const QString kDescription = QStringLiteral(
    "Renders Corvane buttons (69 x 23 pixels) from the command line, byte for byte as the\n"
    "editor's 出力 writes them unless the look is changed.\n"
    "\n"
    "  corvane-button --template N --text TEXT --output FILE [--format %1] [LOOK]\n"
    "  corvane-button --batch LIST --output-dir DIR [--format %1] [LOOK]\n"
    "  corvane-button --list-templates\n"
    "\n"
    "LOOK is any of --color, --text-color, --font or --builtin-font, --scale and\n"
    "--transparent (PNG only); colours are written #RRGGBB (quoted in a shell:\n"
    "'#FF9C00'), scales 1 to %6. --builtin-font draws the same pixels on every machine.\n"
    "N is a template index from 0 to %3 (it may be left out with --color); TEXT has at\n"
    "most %4 characters (\"\" gives the bare template). Each line of LIST (UTF-8, \"-\"\n"
    "for standard input) is N<TAB>TEXT<TAB>NAME, optionally followed by <TAB>COLOR and\n"
    "<TAB>TEXT-COLOR for that button (an empty field keeps the command line's). Lines are\n"
    "drawn as they come; empty lines and lines starting with # are skipped, and a line\n"
    "longer than %5 bytes is refused. NAME is a plain file name inside DIR (no %7,\n"
    "not \".\" or \"..\", no control characters). FILE and NAME are used exactly as given:\n"
    "no extension is added. The format is --format's (default %2); without --format, a\n"
    "FILE ending in .png (any case) is written as PNG. FILE \"-\" is standard output. Of\n"
    "several lines naming one file, the last good one is written.\n"
    "Files are replaced whole or left as they were; a list never replaces a device, FIFO\n"
    "or socket.\n"
    "\n"
    "Exit status: 0 when everything was written; 1 when a button or a list line was not\n"
    "written (each is reported, the others are still written) or DIR cannot be used;\n"
    "2 for bad options or values, and then nothing is written. %8");

#ifdef Q_OS_WIN
const QString kStopping = QStringLiteral("Ctrl+C, Ctrl+Break and\n"
                                         "closing the console stop a batch between two files, and "
                                         "the program ends as Ctrl+C\nends it.");
#else
const QString kStopping = QStringLiteral("SIGINT, SIGTERM, SIGHUP,\n"
                                         "SIGPIPE, SIGQUIT, SIGUSR1 and SIGALRM stop a batch "
                                         "between two files, and the\nprogram ends by that "
                                         "signal.");
#endif

QString quotedCharacters(const QString &characters)
{
    QStringList quoted;
    for (const QChar c : characters)
        quoted << QStringLiteral("\"%1\"").arg(c);
    return sentenceList(quoted);
}

QString description()
{
    return kDescription.arg(imageFormatNames(u"|"), imageFormatName(kDefaultFormat))
        .arg(kTemplateCount - 1)
        .arg(kMaxTextLength)
        .arg(kMaxLineBytes)
        .arg(kMaxScale)
        .arg(quotedCharacters(kNameLeadOut), kStopping);
}

struct Options {
    QCommandLineOption templateIndex{
        QStringLiteral("template"),
        QStringLiteral("Template index, 0 to %1.").arg(kTemplateCount - 1), QStringLiteral("N")};
    QCommandLineOption text{
        QStringLiteral("text"),
        QStringLiteral("Button text, at most %1 characters.").arg(kMaxTextLength),
        QStringLiteral("TEXT")};
    QCommandLineOption output{
        QStringLiteral("output"),
        QStringLiteral("File to write, \"-\" for standard output; PNG when it ends in .png "
                       "and --format is not given."),
        QStringLiteral("FILE")};
    QCommandLineOption format{
        QStringLiteral("format"),
        QStringLiteral("File format: %1.").arg(formatChoices(QStringLiteral(" (default)"))),
        imageFormatNames(u"|")};
    QCommandLineOption batch{QStringLiteral("batch"),
                             QStringLiteral("List of buttons to render, \"-\" for standard input."),
                             QStringLiteral("LIST")};
    QCommandLineOption outputDir{QStringLiteral("output-dir"),
                                 QStringLiteral("Folder that receives the list's buttons."),
                                 QStringLiteral("DIR")};
    QCommandLineOption color{
        QStringLiteral("color"),
        QStringLiteral("Bar colour instead of the template's, in the templates' shape."),
        QStringLiteral("#RRGGBB")};
    QCommandLineOption textColor{QStringLiteral("text-color"),
                                 QStringLiteral("Text colour instead of black."),
                                 QStringLiteral("#RRGGBB")};
    QCommandLineOption font{
        QStringLiteral("font"),
        QStringLiteral("TrueType or OpenType font file to draw the text in, at the same size "
                       "and place."),
        QStringLiteral("FILE")};
    QCommandLineOption builtinFont{
        QStringLiteral("builtin-font"),
        QStringLiteral("Draw the text in the built-in Bebas Neue, whatever fonts and font "
                       "configuration the system has (\"LCARS\" included).")};
    QCommandLineOption scale{
        QStringLiteral("scale"),
        QStringLiteral("Make every pixel an N x N block, N from 1 (default) to %1.").arg(kMaxScale),
        QStringLiteral("N")};
    QCommandLineOption transparent{
        QStringLiteral("transparent"),
        QStringLiteral("Make the black corners outside the bar transparent (PNG only).")};
    QCommandLineOption listTemplates{
        QStringLiteral("list-templates"),
        QStringLiteral("Print each template's index, colour and colour name.")};
};

class Runner {
public:
    explicit Runner(CommandLineIo &io) : m_io(io) {}

    int run(const QStringList &arguments);

private:
    int usageError(const QString &message);
    // The options that change the look; an empty problem when they are good.
    QString readRenderOptions(const QCommandLineParser &parser, RenderOptions &options);
    int runSingle(const QCommandLineParser &parser, const RenderOptions &options);
    int runBatch(const QCommandLineParser &parser, const RenderOptions &options);
    int writeToStandardOutput(int index, const QString &text, const RenderOptions &options);
    // Says on standard error which characters of `text` a --font file lacks; `where` starts
    // the message ("line 3: ").
    void reportMissingGlyphs(const QString &where, const QString &text,
                             const RenderOptions &options);
    int listTemplates();
    // `total` is the list's line count, or kUnknownTotal.
    void showProgress(qint64 line, qint64 total);
    void clearProgress();
    void reportProblem(const QString &message);

    CommandLineIo &m_io;
    Options m_options;
    bool m_progressShown = false;
};

QString oneLine(QString message)
{
    return message.replace(u'\n', u' ');
}

QString writeFailureReason(const WriteFailure &failure)
{
    switch (failure.problem) {
    case WriteProblem::EmptyName:
        return QStringLiteral("the file name is empty");
    case WriteProblem::IsAFolder:
        return QStringLiteral("a folder has that name");
    case WriteProblem::FolderMissing:
        return QStringLiteral("its folder does not exist");
    case WriteProblem::NotAFolder:
        return QStringLiteral("what should hold it is not a folder");
    case WriteProblem::NoPermission:
        return QStringLiteral("permission denied");
    case WriteProblem::NoSpace:
        return QStringLiteral("no space left on the device");
    case WriteProblem::ReadOnlyFileSystem:
        return QStringLiteral("the file system is read-only");
    case WriteProblem::NotAFile:
        return QStringLiteral("the name is taken by something that is not a file, pipe or device");
    case WriteProblem::NoReader:
        return QStringLiteral("nothing is reading from the pipe");
    case WriteProblem::CannotEncode:
        return QStringLiteral("the image cannot be encoded");
    case WriteProblem::SystemError:
        break;
    }
    return failure.systemReason;
}

QString writeFailureMessage(const QString &path, const WriteFailure &failure)
{
    return QStringLiteral("cannot write %1: %2").arg(quotePath(path), writeFailureReason(failure));
}

int Runner::usageError(const QString &message)
{
    m_io.err << kProgramName << ": " << message << "\n"
             << "Try '" << kProgramName << " --help' for more information.\n";
    m_io.err.flush();
    return kExitUsage;
}

int Runner::run(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(description());
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addOptions({m_options.templateIndex, m_options.text, m_options.output, m_options.format,
                       m_options.batch, m_options.outputDir, m_options.color, m_options.textColor,
                       m_options.font, m_options.builtinFont, m_options.scale,
                       m_options.transparent, m_options.listTemplates});

    if (!parser.parse(arguments))
        return usageError(escapeControls(parser.errorText()));
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        m_io.out << parser.helpText();
        m_io.out.flush();
        return kExitSuccess;
    }
    if (parser.isSet(version)) {
        m_io.out << kProgramName << " " << versionString() << "\n";
        m_io.out.flush();
        return kExitSuccess;
    }
    if (!parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("unexpected argument %1")
                              .arg(quoteField(parser.positionalArguments().constFirst())));
    // Flags too: optionNames() holds a name for every time an option is given.
    const QStringList given = parser.optionNames();
    for (const QCommandLineOption *option :
         {&m_options.templateIndex, &m_options.text, &m_options.output, &m_options.format,
          &m_options.batch, &m_options.outputDir, &m_options.color, &m_options.textColor,
          &m_options.font, &m_options.builtinFont, &m_options.scale, &m_options.transparent,
          &m_options.listTemplates}) {
        if (given.count(option->names().constFirst()) > 1)
            return usageError(
                QStringLiteral("--%1 is given more than once").arg(option->names().constFirst()));
    }

    const bool single = parser.isSet(m_options.templateIndex) || parser.isSet(m_options.text) ||
                        parser.isSet(m_options.output);
    const bool batch = parser.isSet(m_options.batch) || parser.isSet(m_options.outputDir);
    const bool list = parser.isSet(m_options.listTemplates);
    if (int(single) + int(batch) + int(list) > 1)
        return usageError(QStringLiteral("use one of --template/--text/--output, "
                                         "--batch/--output-dir and --list-templates"));
    if (!single && !batch && !list)
        return usageError(QStringLiteral("nothing to do"));
    if (list) {
        for (const QCommandLineOption *option :
             {&m_options.format, &m_options.color, &m_options.textColor, &m_options.font,
              &m_options.builtinFont, &m_options.scale, &m_options.transparent}) {
            if (parser.isSet(*option))
                return usageError(QStringLiteral("--%1 does not apply to --list-templates")
                                      .arg(option->names().constFirst()));
        }
        return listTemplates();
    }

    RenderOptions options;
    options.format = kDefaultFormat;
    // A single button's FILE ending in .png asks for PNG when --format does not say.
    if (single && parser.value(m_options.output).endsWith(u".png", Qt::CaseInsensitive))
        options.format = ImageFormat::Png;
    if (const QString problem = readRenderOptions(parser, options); !problem.isEmpty())
        return usageError(problem);
    return single ? runSingle(parser, options) : runBatch(parser, options);
}

QString Runner::readRenderOptions(const QCommandLineParser &parser, RenderOptions &options)
{
    if (parser.isSet(m_options.format)) {
        const std::optional<ImageFormat> named =
            imageFormatFromName(parser.value(m_options.format));
        if (!named)
            return QStringLiteral("unknown format %1; use %2")
                .arg(quoteField(parser.value(m_options.format)), formatChoices());
        options.format = *named;
    }
    for (const auto &[option, colour] : {std::pair{&m_options.color, &options.colours.bar},
                                         std::pair{&m_options.textColor, &options.colours.text}}) {
        if (!parser.isSet(*option))
            continue;
        *colour = parseColour(parser.value(*option));
        if (!*colour)
            return QStringLiteral("--%1 %2 is not a colour written #RRGGBB")
                .arg(option->names().constFirst(), quoteField(parser.value(*option)));
    }
    if (parser.isSet(m_options.scale)) {
        const std::optional<int> scale = parseScale(parser.value(m_options.scale));
        if (!scale)
            return QStringLiteral("--scale %1 is not a whole number from 1 to %2")
                .arg(quoteField(parser.value(m_options.scale)))
                .arg(kMaxScale);
        options.scale = *scale;
    }
    options.transparent = parser.isSet(m_options.transparent);
    if (options.transparent && options.format != ImageFormat::Png)
        return QStringLiteral("--transparent needs --format png; %1 has no transparency")
            .arg(imageFormatName(options.format));
    if (parser.isSet(m_options.builtinFont)) {
        if (parser.isSet(m_options.font))
            return QStringLiteral("--builtin-font and --font cannot be used together");
        if (m_io.leaveSystemFontsOut)
            m_io.leaveSystemFontsOut();
        options.face = embeddedButtonFace();
    }
    // Last, as it reads a whole file.
    if (parser.isSet(m_options.font)) {
        const QString path = parser.value(m_options.font);
        // A device or a FIFO would be read forever or wait for a writer.
        if (const QFileInfo info(path); info.exists() && !info.isFile())
            return QStringLiteral("--font %1 is not a regular file").arg(quotePath(path));
        // The file is then the only font there is: an installed face of the same names cannot
        // take its place.
        if (m_io.leaveSystemFontsOut)
            m_io.leaveSystemFontsOut();
        FontFileError error{};
        options.face = buttonFaceFromFile(path, &error);
        switch (options.face ? FontFileError{} : error) {
        case FontFileError::CannotRead:
            return QStringLiteral("--font %1 cannot be read").arg(quotePath(path));
        case FontFileError::NotAFont:
            return QStringLiteral("--font %1 is not a TrueType or OpenType font")
                .arg(quotePath(path));
        case FontFileError::TooLarge:
            return QStringLiteral("--font %1 is larger than %2 MB, more than any font file")
                .arg(quotePath(path))
                .arg(kMaxFontFileBytes / (1024 * 1024));
        case FontFileError::None:
            break;
        }
        options.fontPath = path;
    }
    return {};
}

int Runner::runSingle(const QCommandLineParser &parser, const RenderOptions &options)
{
    // A bar colour of its own makes the template's unneeded.
    const bool needsTemplate = !options.colours.bar;
    for (const QCommandLineOption *option :
         {&m_options.templateIndex, &m_options.text, &m_options.output}) {
        if (option == &m_options.templateIndex && !needsTemplate)
            continue;
        if (!parser.isSet(*option))
            return usageError(QStringLiteral("--%1 is missing%2")
                                  .arg(option->names().constFirst(),
                                       option == &m_options.text
                                           ? QStringLiteral(" (--text \"\" gives a bare button)")
                                           : QString()));
    }
    std::optional<int> index = 0;
    if (parser.isSet(m_options.templateIndex)) {
        const QString indexText = parser.value(m_options.templateIndex);
        index = parseTemplateIndex(indexText);
        if (!index)
            return usageError(templateIndexProblem(indexText));
    }
    const QString text = parser.value(m_options.text);
    if (const QString problem = textProblem(text); !problem.isEmpty())
        return usageError(problem);
    const QString path = parser.value(m_options.output);
    if (path.isEmpty())
        return usageError(QStringLiteral("the output file name is empty"));
#ifdef Q_OS_WIN
    if (const QString problem = windowsPathNameProblem(path); !problem.isEmpty())
        return usageError(problem);
#endif
    reportMissingGlyphs(QString(), text, options);

    if (path == u"-")
        return writeToStandardOutput(*index, text, options);
    // Written into directly, with no temporary file to leave behind, and perhaps waiting for a
    // reader: a stop signal may end the program there.
    if (const QFileInfo target(path); target.exists() && !target.isFile() && !target.isDir())
        letStopSignalsEndTheProgram();
    if (const std::optional<WriteFailure> failure = writeButton(*index, text, options, path)) {
        m_io.err << kProgramName << ": " << writeFailureMessage(path, *failure) << "\n";
        m_io.err.flush();
        return kExitWriteFailed;
    }
    return kExitSuccess;
}

void Runner::reportMissingGlyphs(const QString &where, const QString &text,
                                 const RenderOptions &options)
{
    if (options.fontPath.isEmpty() || !options.face)
        return;
    const QString missing = missingCharacters(*options.face, text);
    if (missing.isEmpty())
        return;
    QStringList quoted;
    for (const char32_t c : missing.toUcs4())
        quoted << quoteField(QString::fromUcs4(&c, 1));
    reportProblem(
        QStringLiteral("%1--font %2 has no %3 %4")
            .arg(where, quotePath(options.fontPath),
                 quoted.size() == 1 ? QStringLiteral("character") : QStringLiteral("characters"),
                 sentenceList(quoted)));
}

int Runner::writeToStandardOutput(int index, const QString &text, const RenderOptions &options)
{
    // Nothing is left behind when a stop signal comes during a write to a pipe.
    letStopSignalsEndTheProgram();
#ifdef Q_OS_WIN
    // The button goes out as bytes, with no line ends turned into CR LF.
    if (m_io.standardOutput >= 0)
        _setmode(m_io.standardOutput, _O_BINARY);
#endif
    const QByteArray bytes = ButtonRenderer(options).render(index, text);
    QFile out;
    if (bytes.isEmpty() || m_io.standardOutput < 0 ||
        !out.open(m_io.standardOutput, QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        out.write(bytes) != bytes.size()) {
        reportProblem(QStringLiteral("cannot write the button to standard output: %1")
                          .arg(bytes.isEmpty() ? QStringLiteral("the image cannot be encoded")
                               : m_io.standardOutput < 0 ? QStringLiteral("it is closed")
                                                         : out.errorString()));
        return kExitWriteFailed;
    }
    return kExitSuccess;
}

int Runner::runBatch(const QCommandLineParser &parser, const RenderOptions &options)
{
    if (!parser.isSet(m_options.batch))
        return usageError(QStringLiteral("--batch is missing"));
    if (!parser.isSet(m_options.outputDir))
        return usageError(QStringLiteral("--output-dir is missing"));

    const QString listPath = parser.value(m_options.batch);
    if (listPath.isEmpty())
        return usageError(QStringLiteral("the list file name is empty"));
    const bool fromStandardInput = listPath == u"-";
    const int list = fromStandardInput ? m_io.standardInput : openList(listPath);
    if (list < 0)
        return usageError(fromStandardInput
                              ? QStringLiteral("cannot read the list: standard input is closed")
                              : QStringLiteral("cannot read the list %1: %2")
                                    .arg(quotePath(listPath), qt_error_string(errno)));
    const auto closeLater = qScopeGuard([&] {
        if (!fromStandardInput)
            closeList(list);
    });

    const QString folder = parser.value(m_options.outputDir);
    if (folder.isEmpty())
        return usageError(QStringLiteral("the output folder name is empty"));
    FolderWriter writer(folder);
    if (!writer.problem().isEmpty()) {
        m_io.err << kProgramName << ": " << writer.problem() << "\n";
        m_io.err.flush();
        return kExitWriteFailed;
    }

    BatchRunner runner(options, writer, [this](qint64 lineNumber, const QString &message) {
        reportProblem(QStringLiteral("line %1: %2").arg(lineNumber).arg(oneLine(message)));
    });
    BatchListParser lines;
    // A stop is looked for before each line, not only between the pieces read.
    bool stopped = false;
    const BatchListParser::Take take = [&](BatchEntry &&entry) {
        stopped = stopped || stopSignal() != 0;
        if (stopped)
            return;
        if (entry.problem.isEmpty())
            reportMissingGlyphs(QStringLiteral("line %1: ").arg(entry.lineNumber), entry.text,
                                options);
        runner.add(std::move(entry));
    };
    // Counting a file's lines first costs a read of it, worth it only for the progress. A plain
    // number: an optional's payload read far below draws g++'s maybe-uninitialized warning.
    qint64 total = kUnknownTotal;
    if (m_io.errorIsTerminal)
        total = countLines(list).value_or(kUnknownTotal);
    const bool progress =
        m_io.errorIsTerminal && (total == kUnknownTotal || total >= kProgressMinimumLines);
    // Lines are drawn as they arrive, so a list on a pipe that pauses is written up to there.
    QByteArray buffer(16384, Qt::Uninitialized);
    int readError = 0;
    for (;;) {
        const qint64 n = readList(list, buffer.data(), buffer.size());
        if (n < 0) {
            readError = errno;
            break;
        }
        if (n == 0) {
            lines.finish(take);
            break;
        }
        const bool more = lines.feed(QByteArrayView(buffer.constData(), n), take);
        runner.handOver();
        if (progress)
            showProgress(runner.lastSettledLine(), total);
        if (!more || stopped)
            break;
    }
    runner.finish();
    if (progress && !stopSignal())
        showProgress(lines.lineCount(), total);
    clearProgress();

    if (const int signal = stopSignal(); signal != 0) {
        reportProblem(QStringLiteral("stopped by signal %1 after line %2; the files written "
                                     "so far are whole")
                          .arg(signal)
                          .arg(runner.lastSettledLine()));
        return 128 + signal;
    }
    if (readError != 0)
        reportProblem(QStringLiteral("cannot read the list after line %1: %2")
                          .arg(lines.lineCount())
                          .arg(qt_error_string(readError)));
    if (QString error; !writer.finish(&error)) {
        reportProblem(error);
        return kExitWriteFailed;
    }
    if (runner.failures() > 0) {
        m_io.err << kProgramName << ": " << runner.failures() << " of " << runner.entries()
                 << " lines not written\n";
        m_io.err.flush();
    }
    return runner.failures() > 0 || readError != 0 ? kExitWriteFailed : kExitSuccess;
}

int Runner::listTemplates()
{
    for (int i = 0; i < kTemplateCount; ++i) {
        const TemplateColour &colour = kTemplateColours[i];
        m_io.out << i << '\t'
                 << QStringLiteral("#%1%2%3")
                        .arg(colour.red, 2, 16, QLatin1Char('0'))
                        .arg(colour.green, 2, 16, QLatin1Char('0'))
                        .arg(colour.blue, 2, 16, QLatin1Char('0'))
                        .toUpper()
                 << '\t' << colour.name << '\n';
    }
    m_io.out.flush();
    return kExitSuccess;
}

void Runner::showProgress(qint64 line, qint64 total)
{
    if (total == kUnknownTotal && line < kProgressMinimumLines)
        return;
    m_io.err << "\r" << kProgramName << ": line " << line;
    if (total != kUnknownTotal)
        m_io.err << "/" << total;
    m_io.err.flush();
    m_progressShown = true;
}

void Runner::clearProgress()
{
    if (!m_progressShown)
        return;
    // Back to the start of the line and erase it, so what follows starts clean.
    m_io.err << "\r\x1b[K";
    m_io.err.flush();
    m_progressShown = false;
}

void Runner::reportProblem(const QString &message)
{
    clearProgress();
    m_io.err << kProgramName << ": " << message << "\n";
    m_io.err.flush();
}

} // namespace

QString versionString()
{
    return QStringLiteral("%1.%2.%3")
        .arg(CORVANE_VERSION_MAJOR)
        .arg(CORVANE_VERSION_MINOR)
        .arg(CORVANE_VERSION_BUILD);
}

int runCommandLine(const QStringList &arguments, CommandLineIo &io)
{
    return Runner(io).run(arguments);
}

} // namespace corvane::cli
