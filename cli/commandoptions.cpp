/*
 * Defines the program's own options and the long description shown by --help. The command line's
 * set-up adds the options to a parser and sets the description, and later code asks the parser
 * about the same CommandOptions members. Limits in both texts are filled in from constants, among
 * them kTemplateCount and kMaxTextLength, which the checks on a button's values use as well, so a
 * changed limit shows up in the help without editing it.
 */
#include "commandoptions.h"

#include "batchlist.h"
#include "imageformat.h"
#include "renderermessages.h"
#include "renderoptions.h"
#include "templates.h"

namespace corvane::cli {

namespace {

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
    "FILE or NAME ending in .png (any case) is written as PNG. FILE \"-\" is standard\n"
    "output. Of several lines naming one file, the last good one is written.\n"
    "Files are replaced whole or left as they were; a list never replaces a device, FIFO\n"
    "or socket.\n"
    "\n"
    "Exit status: 0 when everything was written; 1 when a button or a list line was not\n"
    "written (each is reported, the others are still written) or DIR cannot be used;\n"
    "2 for bad options or values, and then nothing is written; 3 when the Qt platform\n"
    "that QT_QPA_PLATFORM names cannot start. %8");

#ifdef CORVANE_PLATFORM_WINDOWS
// Either variant starts in the middle of a line, right after "cannot start. " in kDescription, and
// carries its own line breaks from there. Rewording it means placing the breaks anew.
const QString kStopping = QStringLiteral("Ctrl+C, Ctrl+Break and\n"
                                         "closing the console stop a batch between two files, and "
                                         "the program ends as Ctrl+C\nends it.");
#else
const QString kStopping = QStringLiteral("SIGINT, SIGTERM, SIGHUP,\n"
                                         "SIGPIPE, SIGQUIT, SIGUSR1 and SIGALRM stop a batch "
                                         "between two files, and the\nprogram ends by that "
                                         "signal.");
#endif

// Puts each character in double quotes by itself before they are joined, so that punctuation in
// the list cannot be taken for the sentence's own: "/:" becomes the two items "/" and ":", each
// quoted.
QString quotedCharacters(const QString &characters)
{
    QStringList quoted;
    for (const QChar c : characters)
        quoted << QStringLiteral("\"%1\"").arg(c);
    return sentenceList(quoted);
}

} // namespace

// The third argument names an option's value and thereby makes the parser expect one;
// --builtin-font, --transparent and --list-templates have none and are plain flags. No default is
// set on an option: the texts that mention one only describe it, and the code reading the options
// has to supply it when isSet() is false.
CommandOptions::CommandOptions()
    : templateIndex(QStringLiteral("template"),
                    QStringLiteral("Template index, 0 to %1.").arg(kTemplateCount - 1),
                    QStringLiteral("N")),
      text(QStringLiteral("text"),
           QStringLiteral("Button text, at most %1 characters.").arg(kMaxTextLength),
           QStringLiteral("TEXT")),
      output(QStringLiteral("output"),
             QStringLiteral("File to write, \"-\" for standard output; PNG when it ends in .png "
                            "and --format is not given."),
             QStringLiteral("FILE")),
      format(QStringLiteral("format"),
             QStringLiteral("File format: %1.").arg(formatChoices(QStringLiteral(" (default)"))),
             imageFormatNames(u"|")),
      batch(QStringLiteral("batch"),
            QStringLiteral("List of buttons to render, \"-\" for standard input."),
            QStringLiteral("LIST")),
      outputDir(QStringLiteral("output-dir"),
                QStringLiteral("Folder that receives the list's buttons."), QStringLiteral("DIR")),
      color(QStringLiteral("color"),
            QStringLiteral("Bar colour instead of the template's, in the templates' shape."),
            QStringLiteral("#RRGGBB")),
      textColor(QStringLiteral("text-color"), QStringLiteral("Text colour instead of black."),
                QStringLiteral("#RRGGBB")),
      font(QStringLiteral("font"),
           QStringLiteral("TrueType or OpenType font file to draw the text in, at the same size "
                          "and place."),
           QStringLiteral("FILE")),
      builtinFont(QStringLiteral("builtin-font"),
                  QStringLiteral("Draw the text in the built-in Bebas Neue, whatever fonts and "
                                 "font configuration the system has (\"LCARS\" included).")),
      scale(QStringLiteral("scale"),
            QStringLiteral("Make every pixel an N x N block, N from 1 (default) to %1.")
                .arg(kMaxScale),
            QStringLiteral("N")),
      transparent(QStringLiteral("transparent"),
                  QStringLiteral("Make the black corners outside the bar transparent (PNG only).")),
      listTemplates(QStringLiteral("list-templates"),
                    QStringLiteral("Print each template's index, colour and colour name."))
{
}

// Gives the name without dashes, as the parser's optionNames() holds it, so the two can be
// compared directly. Messages put "--" in front: the text colour's option gives "text-color" and
// is shown as "--text-color".
QString optionName(const QCommandLineOption &option)
{
    return option.names().constFirst();
}

QString commandDescription()
{
    // The first call fills %1, in both places, and %2 together. Each later arg() fills the lowest
    // number still left, so the order here must follow the numbers: template index %3, text length
    // %4, line bytes %5, scale %6, then %7 and %8 together. Swapping two of the integer calls
    // would still compile and print each limit in the other's place.
    return kDescription.arg(imageFormatNames(u"|"), imageFormatName(kDefaultFormat))
        .arg(kTemplateCount - 1)
        .arg(kMaxTextLength)
        .arg(kMaxLineBytes)
        .arg(kMaxScale)
        .arg(quotedCharacters(kNameLeadOut), kStopping);
}

} // namespace corvane::cli
