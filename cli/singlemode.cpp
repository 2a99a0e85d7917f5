#include "buttonrenderer.h"
#include "fieldquote.h"
#include "invocation.h"
#include "listinput.h"
#include "renderermessages.h"
#include "windowsnames.h"

#include <QFile>
#include <QFileInfo>

#include <optional>
#ifdef CORVANE_PLATFORM_WINDOWS
#include <fcntl.h>
#include <io.h>
#endif

namespace corvane::cli {

namespace {

// Why the single button's options cannot be used, or empty when they can.
QString missingOption(const Invocation &call)
{
    // A bar colour of its own makes the template's unneeded.
    const bool needsTemplate = !call.look.colours.bar;
    const CommandOptions &options = call.options;
    for (const QCommandLineOption *option :
         {&options.templateIndex, &options.text, &options.output}) {
        if (option == &options.templateIndex && !needsTemplate)
            continue;
        if (!call.isSet(*option))
            return QStringLiteral("--%1 is missing%2")
                .arg(optionName(*option), option == &options.text
                                              ? QStringLiteral(" (--text \"\" gives a bare button)")
                                              : QString());
    }
    return {};
}

int writeToStandardOutput(const Invocation &call, int index, const QString &text)
{
    // Nothing is left behind when a stop signal comes during a write to a pipe.
    letStopSignalsEndTheProgram();
    const int standardOutput = call.io.standardOutput;
#ifdef CORVANE_PLATFORM_WINDOWS
    // The button goes out as bytes, with no line ends turned into CR LF.
    if (standardOutput >= 0)
        _setmode(standardOutput, _O_BINARY);
#endif
    const QByteArray bytes = ButtonRenderer(call.look).render(index, text);
    QFile out;
    if (bytes.isEmpty() || standardOutput < 0 ||
        !out.open(standardOutput, QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        out.write(bytes) != bytes.size()) {
        call.err.report(QStringLiteral("cannot write the button to standard output: %1")
                            .arg(bytes.isEmpty() ? QStringLiteral("the image cannot be encoded")
                                 : standardOutput < 0 ? QStringLiteral("it is closed")
                                                      : out.errorString()));
        return kExitWriteFailed;
    }
    return kExitSuccess;
}

} // namespace

int runSingle(const Invocation &call)
{
    if (const QString problem = missingOption(call); !problem.isEmpty())
        return call.err.usageError(problem);
    std::optional<int> index = 0;
    if (call.isSet(call.options.templateIndex)) {
        const QString indexText = call.value(call.options.templateIndex);
        index = parseTemplateIndex(indexText);
        if (!index)
            return call.err.usageError(templateIndexProblem(indexText));
    }
    const QString text = call.value(call.options.text);
    if (const QString problem = textProblem(text); !problem.isEmpty())
        return call.err.usageError(problem);
    if (const QString problem = textControlProblem(text); !problem.isEmpty())
        return call.err.usageError(problem);
    const QString path = call.value(call.options.output);
    if (path.isEmpty())
        return call.err.usageError(QStringLiteral("the output file name is empty"));
#ifdef CORVANE_PLATFORM_WINDOWS
    if (const QString problem = windowsPathNameProblem(path); !problem.isEmpty())
        return call.err.usageError(problem);
#endif
    if (const QString problem = textNotShownProblem(QString(), text, call.look); !problem.isEmpty())
        return call.err.usageError(problem);
    if (const QString missing = missingGlyphsMessage(QString(), text, call.look);
        !missing.isEmpty())
        call.err.report(missing);

    if (path == u"-")
        return writeToStandardOutput(call, *index, text);
    // Written into directly, with no temporary file to leave behind, and perhaps waiting for a
    // reader: a stop signal may end the program there.
    if (const QFileInfo target(path); target.exists() && !target.isFile() && !target.isDir())
        letStopSignalsEndTheProgram();
    if (const std::optional<WriteFailure> failure = writeButton(*index, text, call.look, path)) {
        call.err.report(writeFailureMessage(path, *failure));
        return kExitWriteFailed;
    }
    return kExitSuccess;
}

} // namespace corvane::cli
