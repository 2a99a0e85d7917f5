#pragma once

#include <QCommandLineOption>
#include <QString>

#include <array>

namespace corvane::cli {

// The renderer's options, each with its help text.
struct CommandOptions {
    CommandOptions();

    QCommandLineOption templateIndex;
    QCommandLineOption text;
    QCommandLineOption output;
    QCommandLineOption format;
    QCommandLineOption batch;
    QCommandLineOption outputDir;
    QCommandLineOption color;
    QCommandLineOption textColor;
    QCommandLineOption font;
    QCommandLineOption builtinFont;
    QCommandLineOption scale;
    QCommandLineOption transparent;
    QCommandLineOption listTemplates;

    // Every option, in the order --help lists them.
    std::array<const QCommandLineOption *, 13> all() const
    {
        return {&templateIndex, &text, &output,      &format, &batch,       &outputDir,    &color,
                &textColor,     &font, &builtinFont, &scale,  &transparent, &listTemplates};
    }
};

// The name an option is given by in messages ("template" for --template).
QString optionName(const QCommandLineOption &option);

// What --help says before the options: the three ways to call, the list's lines, the exit
// statuses.
QString commandDescription();

} // namespace corvane::cli
