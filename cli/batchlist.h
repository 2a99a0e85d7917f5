#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace corvane::cli {

// One line of a batch list that asks for a button: N<TAB>TEXT<TAB>NAME. When `problem` is
// set the line is refused and only `lineNumber` is meaningful.
struct BatchEntry {
    int lineNumber = 0;
    int templateIndex = -1;
    QString text;
    QString name;
    QString problem;
};

// Why `name` is not a plain file name inside the output folder, or empty when it is.
QString fileNameProblem(const QString &name);

// Every line of `list` (UTF-8) except empty ones and those starting with '#', in order,
// numbered from 1. A line ending in CR LF counts as ending in LF.
QList<BatchEntry> parseBatchList(const QByteArray &list);

} // namespace corvane::cli
