#pragma once

#include "commandline.h"
#include "commandoptions.h"
#include "errorstream.h"
#include "renderoptions.h"

#include <QCommandLineParser>

namespace corvane::cli {

// What a mode works from: the parsed command line, the look every button of the call gets,
// and where the call talks to.
struct Invocation {
    const QCommandLineParser &parser;
    const CommandOptions &options;
    const RenderOptions &look;
    CommandLineIo &io;
    ErrorStream &err;

    bool isSet(const QCommandLineOption &option) const { return parser.isSet(option); }
    QString value(const QCommandLineOption &option) const { return parser.value(option); }
};

// One button, to a file or to standard output; returns the exit status.
int runSingle(const Invocation &call);

// The buttons of a list, into a folder; returns the exit status.
int runBatch(const Invocation &call);

} // namespace corvane::cli
