#include "batchlist.h"

#include "buttonrenderer.h"

#include <QStringDecoder>

namespace corvane::cli {

QString fileNameProblem(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("the file name is empty");
    if (name == u"." || name == u"..")
        return QStringLiteral("\"%1\" is not a file name").arg(name);
    if (name.contains(u'/'))
        return QStringLiteral("file name \"%1\" contains \"/\"; names stay inside the output "
                              "folder")
            .arg(name);
    if (name.contains(QChar(0)))
        return QStringLiteral("file name contains a NUL character");
    return {};
}

namespace {

BatchEntry parseLine(int number, const QString &line)
{
    BatchEntry entry;
    entry.lineNumber = number;
    const QList<QStringView> fields = QStringView(line).split(u'\t');
    if (fields.size() != 3) {
        entry.problem = QStringLiteral("expected 3 tab-separated fields (N, TEXT, NAME), found %1")
                            .arg(fields.size());
        return entry;
    }
    const std::optional<int> index = parseTemplateIndex(fields[0]);
    if (!index) {
        entry.problem = templateIndexProblem(fields[0]);
        return entry;
    }
    entry.templateIndex = *index;
    entry.text = fields[1].toString();
    entry.name = fields[2].toString();
    entry.problem = textProblem(entry.text);
    if (entry.problem.isEmpty())
        entry.problem = fileNameProblem(entry.name);
    return entry;
}

bool isBlank(QByteArrayView line)
{
    for (const char c : line)
        if (c != ' ' && c != '\t')
            return false;
    return true;
}

} // namespace

QList<BatchEntry> parseBatchList(const QByteArray &list)
{
    QList<BatchEntry> entries;
    int number = 0;
    qsizetype start = 0;
    while (start < list.size()) {
        qsizetype end = list.indexOf('\n', start);
        if (end < 0)
            end = list.size();
        QByteArrayView line(list.constData() + start, end - start);
        start = end + 1;
        ++number;
        if (line.endsWith('\r'))
            line.chop(1);
        if (number == 1 && line.startsWith("\xEF\xBB\xBF"))
            line = line.sliced(3);
        if (isBlank(line) || line.startsWith('#'))
            continue;

        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder(line);
        if (decoder.hasError()) {
            BatchEntry bad;
            bad.lineNumber = number;
            bad.problem = QStringLiteral("the line is not valid UTF-8");
            entries.append(bad);
            continue;
        }
        entries.append(parseLine(number, text));
    }
    return entries;
}

} // namespace corvane::cli
