/*
 * Turns write failures and gaps in a --font file's characters into English text, returned as
 * strings; nothing here prints or keeps state. An empty result from the two font checks means
 * there is nothing to report. In a single-button run, textNotShownProblem() comes first and stops
 * the run, while missingGlyphsMessage() then only warns about a text that still shows in part.
 */
#include "renderermessages.h"

#include "fieldquote.h"

namespace corvane::cli {

namespace {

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
    case WriteProblem::NameTooLong:
        return QStringLiteral("the path or a name in it is too long");
    case WriteProblem::NoReader:
        return QStringLiteral("nothing is reading from the pipe");
    case WriteProblem::CannotEncode:
        return QStringLiteral("the image cannot be encoded");
    case WriteProblem::SystemError:
        break;
    }
    // Reached for SystemError, whose wording comes with the failure itself.
    return failure.systemReason;
}

} // namespace

// Needs at least one item, because takeLast() must have one to take. With bmp, png and gif, gif is
// taken off, the rest join as "bmp, png", and the result is "bmp, png or gif".
QString sentenceList(QStringList items)
{
    const QString last = items.takeLast();
    return items.isEmpty() ? last : items.join(u", ") + QStringLiteral(" or ") + last;
}

QString formatChoices(const QString &defaultMark)
{
    QStringList names;
    for (const ImageFormat format : kImageFormats)
        names.append(imageFormatName(format) +
                     (format == kDefaultFormat ? defaultMark : QString()));
    return sentenceList(names);
}

QString writeFailureMessage(const QString &path, const WriteFailure &failure)
{
    // Both values go into one arg() call, so a "%2" inside the path is not taken for the place of
    // the reason.
    return QStringLiteral("cannot write %1: %2").arg(quotePath(path), writeFailureReason(failure));
}

QString oneLine(QString message)
{
    return message.replace(u'\n', u' ');
}

QString missingGlyphsMessage(const QString &where, const QString &text,
                             const RenderOptions &options)
{
    if (options.fontPath.isEmpty() || !options.face)
        return {};
    const QString missing = missingCharacters(*options.face, text);
    if (missing.isEmpty())
        return {};
    QStringList quoted;
    // Going by code points keeps a character outside the basic plane whole, where UTF-16 units
    // would quote two halves.
    for (const char32_t c : missing.toUcs4())
        quoted << quoteField(QString::fromUcs4(&c, 1));
    return QStringLiteral("%1--font %2 has no %3 %4")
        .arg(where, quotePath(options.fontPath),
             quoted.size() == 1 ? QStringLiteral("character") : QStringLiteral("characters"),
             sentenceList(quoted));
}

QString textNotShownProblem(const QString &where, const QString &text, const RenderOptions &options)
{
    // An empty text has to leave here: with no characters, the count comparison below would find 0
    // equal to 0 and report a problem.
    if (options.fontPath.isEmpty() || !options.face || text.isEmpty())
        return {};
    const QString missing = missingCharacters(*options.face, text);
    // Each missing character once: as many as the text's distinct ones means none is there.
    QList<char32_t> distinct;
    for (const char32_t c : text.toUcs4())
        if (!distinct.contains(c))
            distinct.append(c);
    // For "AAB" there are two distinct characters: a font lacking both gives 2 == 2 and is
    // refused, one lacking only B gives 1 and goes on.
    if (missing.toUcs4().size() == distinct.size())
        return QStringLiteral("%1--font %2 has none of the characters of %3; the button would "
                              "have no text")
            .arg(where, quotePath(options.fontPath), quoteField(text));
    if (!textShowsInTheButton(*options.face, text))
        return QStringLiteral("%1--font %2 has metrics that put %3 outside the button")
            .arg(where, quotePath(options.fontPath), quoteField(text));
    return {};
}

} // namespace corvane::cli
