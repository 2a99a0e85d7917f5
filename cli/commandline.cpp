/*
 * Turns the program's arguments into one run, a single button, a batch or the template list, and
 * its exit status. run() parses them, answers help and version, settles which mode is meant,
 * collects the look in a RenderOptions and passes it on to runSingle() or runBatch(). The helpers
 * that check options return a message, empty when there is nothing to refuse, which run() makes a
 * usage error before a mode starts. answersWithoutPlatform() and platformFailureMessage() only
 * look at the arguments, for the time around the start of the Qt platform.
 */
#include "commandline.h"

#include "buttonrenderer.h"
#include "fieldquote.h"
#include "invocation.h"
#include "renderermessages.h"
#include "templates.h"
#include "valuewords.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QTextStream>

#include <optional>

namespace corvane::cli {

namespace {

// --font's file as the text's only font; an empty problem when it is one.
QString readFontOption(const QString &path, const CommandLineIo &io, RenderOptions &options)
{
    // A device or a FIFO would be read forever or wait for a writer.
    if (const QFileInfo info(path); info.exists() && !info.isFile())
        return QStringLiteral("--font %1 is not a regular file").arg(quotePath(path));
    // The file is then the only font there is: an installed face of the same names cannot
    // take its place.
    if (io.leaveSystemFontsOut)
        io.leaveSystemFontsOut();
    // A path that does not exist passes the check above, so refusing it is left to the loader.
    // error counts only when no face comes back; with a face, the switch sees the enum's zero
    // value instead.
    FontFileError error{};
    options.face = buttonFaceFromFile(path, &error);
    switch (options.face ? FontFileError{} : error) {
    case FontFileError::CannotRead:
        return QStringLiteral("--font %1 cannot be read").arg(quotePath(path));
    case FontFileError::NotAFont:
        return QStringLiteral("--font %1 is not a TrueType or OpenType font").arg(quotePath(path));
    case FontFileError::Truncated:
        return QStringLiteral(
                   "--font %1 is cut short or damaged: a table it lists runs past its end")
            .arg(quotePath(path));
    case FontFileError::TextOutside:
        return QStringLiteral("--font %1 has metrics that put the text outside the button")
            .arg(quotePath(path));
    case FontFileError::TooLarge:
        return QStringLiteral("--font %1 is larger than %2 MB, more than any font file")
            .arg(quotePath(path))
            .arg(kMaxFontFileBytes / (1024 * 1024));
    case FontFileError::None:
        break;
    }
    options.fontPath = path;
    return {};
}

// The options that change the look; an empty problem when they are good.
QString readRenderOptions(const QCommandLineParser &parser, const CommandOptions &given,
                          const CommandLineIo &io, RenderOptions &options)
{
    // Without --format, options.format keeps what run() put there: the format FILE's name asks
    // for, or in a batch the default of RenderOptions.
    if (parser.isSet(given.format)) {
        const std::optional<ImageFormat> named = imageFormatFromName(parser.value(given.format));
        if (!named)
            return QStringLiteral("unknown format %1; use %2")
                .arg(quoteField(parser.value(given.format)), formatChoices());
        options.format = *named;
    }
    // Each option is paired with the field it fills, so both colours go through one check; an
    // option not given leaves its field as it was.
    for (const auto &[option, colour] : {std::pair{&given.color, &options.colours.bar},
                                         std::pair{&given.textColor, &options.colours.text}}) {
        if (!parser.isSet(*option))
            continue;
        *colour = parseColour(parser.value(*option));
        if (!*colour)
            return colourValueProblem(QStringLiteral("--") + optionName(*option),
                                      parser.value(*option));
    }
    if (parser.isSet(given.scale)) {
        const std::optional<int> scale = parseScale(parser.value(given.scale));
        if (!scale)
            return scaleValueProblem(u"--scale", parser.value(given.scale));
        options.scale = *scale;
    }
    options.transparent = parser.isSet(given.transparent);
    // Needs the format settled first: with --output a.png and no --format, run() has already
    // chosen PNG and this passes, while --format naming another format for the same file is
    // refused.
    if (options.transparent && options.format != ImageFormat::Png)
        return transparencyProblem(u"--transparent", u"--format png", options.format);
    if (parser.isSet(given.builtinFont)) {
        if (parser.isSet(given.font))
            return QStringLiteral("--builtin-font and --font cannot be used together");
        // Has to come before the face is made, as the callback must run before anything asks for
        // fonts. It is null unless the caller binds it.
        if (io.leaveSystemFontsOut)
            io.leaveSystemFontsOut();
        options.face = embeddedButtonFace();
    }
    // Last, as it reads a whole file.
    if (parser.isSet(given.font))
        return readFontOption(parser.value(given.font), io, options);
    return {};
}

// An option given more than once, or empty.
QString repeatedOption(const QCommandLineParser &parser, const CommandOptions &given)
{
    // Flags too: optionNames() holds a name for every time an option is given.
    const QStringList named = parser.optionNames();
    // Only an option's first name is counted. "--scale 2 --scale 3" puts "scale" in the list twice
    // and is refused, where value() alone would quietly give the last one; an option with a second
    // name would need both counted.
    for (const QCommandLineOption *option : given.all()) {
        if (named.count(optionName(*option)) > 1)
            return repeatedValueProblem(QStringLiteral("--") + optionName(*option));
    }
    return {};
}

// An option of the look given with --list-templates, which draws nothing, or empty.
QString lookOptionGiven(const QCommandLineParser &parser, const CommandOptions &given)
{
    // The first one in this order is named, however many were given. A new option of the look
    // belongs here too, or --list-templates would accept and ignore it.
    for (const QCommandLineOption *option :
         {&given.format, &given.color, &given.textColor, &given.font, &given.builtinFont,
          &given.scale, &given.transparent}) {
        if (parser.isSet(*option))
            return QStringLiteral("--%1 does not apply to --list-templates")
                .arg(optionName(*option));
    }
    return {};
}

int listTemplates(QTextStream &out)
{
    for (int i = 0; i < kTemplateCount; ++i) {
        const TemplateColour &colour = kTemplateColours[i];
        // Each channel is padded to two hex digits, so 255, 156, 0 gives #ff9c00 and then #FF9C00.
        // toUpper() applies to the colour code alone, not to the name.
        out << i << '\t'
            << QStringLiteral("#%1%2%3")
                   .arg(colour.red, 2, 16, QLatin1Char('0'))
                   .arg(colour.green, 2, 16, QLatin1Char('0'))
                   .arg(colour.blue, 2, 16, QLatin1Char('0'))
                   .toUpper()
            << '\t' << colour.name << '\n';
    }
    out.flush();
    return kExitSuccess;
}

void setUpParser(QCommandLineParser &parser, const CommandOptions &given)
{
    parser.setApplicationDescription(commandDescription());
    // Makes -platform one long option instead of a row of single letters. The program does not
    // define it, so parsing fails if it is still among the arguments.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addHelpOption();
    parser.addVersionOption();
    for (const QCommandLineOption *option : given.all())
        parser.addOption(*option);
}

bool asksForHelp(const QCommandLineParser &parser)
{
    return parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"));
}

// Parses the arguments, answers --help and --version, and runs the one mode they ask for;
// returns the exit status.
int run(const QStringList &arguments, CommandLineIo &io)
{
    ErrorStream err(io.err, io.errorErasesLines);
    const CommandOptions given;
    QCommandLineParser parser;
    setUpParser(parser, given);

    if (!parser.parse(arguments))
        return err.usageError(escapeControls(parser.errorText()));
    // Help and version return before the other checks and before fonts are touched, so --help with
    // a stray argument still prints help. answersWithoutPlatform() relies on this order.
    if (asksForHelp(parser)) {
        io.out << parser.helpText();
        io.out.flush();
        return kExitSuccess;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        io.out << kProgramName << " " << versionString() << "\n";
        io.out.flush();
        return kExitSuccess;
    }
    if (!parser.positionalArguments().isEmpty())
        return err.usageError(QStringLiteral("unexpected argument %1")
                                  .arg(quoteField(parser.positionalArguments().constFirst())));
    if (const QString problem = repeatedOption(parser, given); !problem.isEmpty())
        return err.usageError(problem);

    // One option is enough to choose a mode; its partners are not checked for here. --text with
    // --batch counts 1 + 1 + 0 = 2 and is refused, while --text with --output is still one mode.
    const bool single =
        parser.isSet(given.templateIndex) || parser.isSet(given.text) || parser.isSet(given.output);
    const bool batch = parser.isSet(given.batch) || parser.isSet(given.outputDir);
    const bool list = parser.isSet(given.listTemplates);
    if (int(single) + int(batch) + int(list) > 1)
        return err.usageError(QStringLiteral("use one of --template/--text/--output, "
                                             "--batch/--output-dir and --list-templates"));
    if (!single && !batch && !list)
        return err.usageError(QStringLiteral("nothing to do"));
    if (list) {
        if (const QString problem = lookOptionGiven(parser, given); !problem.isEmpty())
            return err.usageError(problem);
        return listTemplates(io.out);
    }

    RenderOptions look;
    // A single button's FILE ending in .png asks for PNG when --format does not say; in a
    // batch each line's name does (and --transparent then needs --format png).
    if (single)
        look.format = formatForName(parser.value(given.output));
    if (const QString problem = readRenderOptions(parser, given, io, look); !problem.isEmpty())
        return err.usageError(problem);
    const Invocation call{parser, given, look, io, err};
    return single ? runSingle(call) : runBatch(call);
}

} // namespace

bool answersWithoutPlatform(const QStringList &arguments)
{
    const CommandOptions given;
    QCommandLineParser parser;
    setUpParser(parser, given);
    return parser.parse(arguments) &&
           (asksForHelp(parser) || parser.isSet(QStringLiteral("version")));
}

QString platformFailureMessage(const QStringList &arguments)
{
    // Qt takes the last -platform (or --platform) and prefers it to the variable.
    std::optional<QString> fromArguments;
    // The option needs a value after it, so one at the very end is ignored. ++i steps over the
    // value: with "-platform a -platform b" the loop takes a, then b, and b is named.
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == u"-platform" || arguments[i] == u"--platform")
            fromArguments = arguments[++i];
    }
    if (fromArguments)
        return QStringLiteral("cannot start the Qt platform %1 that -platform names; leave "
                              "-platform out to draw without a display")
            .arg(quoteField(*fromArguments));
    if (const QString variable = qEnvironmentVariable("QT_QPA_PLATFORM"); !variable.isEmpty())
        return QStringLiteral("cannot start the Qt platform %1 that QT_QPA_PLATFORM names; "
                              "unset QT_QPA_PLATFORM to draw without a display")
            .arg(quoteField(variable));
    return QStringLiteral("cannot start the renderer's Qt platform");
}

int runCommandLine(const QStringList &arguments, CommandLineIo &io)
{
    return run(arguments, io);
}

} // namespace corvane::cli
