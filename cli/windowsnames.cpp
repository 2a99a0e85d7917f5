#include "windowsnames.h"

#include "fieldquote.h"

#include <QStringList>

namespace corvane::cli {

namespace {

// Windows opens these as devices in every folder, whatever extension follows; the digits of
// COM and LPT may also be superscript ones.
bool isDeviceName(QStringView base)
{
    static const QStringList plain = {QStringLiteral("CON"), QStringLiteral("PRN"),
                                      QStringLiteral("AUX"), QStringLiteral("NUL")};
    for (const QString &device : plain)
        if (base.compare(device, Qt::CaseInsensitive) == 0)
            return true;
    if (base.size() != 4)
        return false;
    const QStringView prefix = base.first(3);
    if (prefix.compare(u"COM", Qt::CaseInsensitive) != 0 &&
        prefix.compare(u"LPT", Qt::CaseInsensitive) != 0)
        return false;
    const char16_t digit = base[3].unicode();
    return (digit >= u'1' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' ||
           digit == u'\u00B3';
}

} // namespace

QString windowsNameProblem(const QString &name)
{
    // Windows keeps its wildcards, the shell's redirections and the quote out of every name.
    for (const QChar c : QStringView(u"<>\"|?*")) {
        if (name.contains(c))
            return QStringLiteral("file name %1 contains %2, which Windows does not allow in "
                                  "file names")
                .arg(quoteField(name), quoteField(QStringView(&c, 1)));
    }
    if (name.endsWith(u'.') || name.endsWith(u' '))
        return QStringLiteral("file name %1 ends in a %2, which Windows drops: the file would be "
                              "named otherwise")
            .arg(quoteField(name),
                 name.endsWith(u'.') ? QStringLiteral("dot") : QStringLiteral("space"));
    if (name.size() > kMaxWindowsNameLength)
        return QStringLiteral("file name %1 is %2 characters long; Windows takes at most %3")
            .arg(quoteField(name))
            .arg(name.size())
            .arg(kMaxWindowsNameLength);
    // Windows reads a device name up to its first dot, ignoring blanks before it.
    QStringView base = QStringView(name).left(name.indexOf(u'.'));
    while (base.endsWith(u' '))
        base.chop(1);
    if (isDeviceName(base))
        return QStringLiteral("file name %1 is the Windows device %2, not a file")
            .arg(quoteField(name), base.toString().toUpper());
    // The console's two names are devices only as the whole name.
    for (const QLatin1StringView console :
         {QLatin1StringView("CONIN$"), QLatin1StringView("CONOUT$")})
        if (name.compare(console, Qt::CaseInsensitive) == 0)
            return QStringLiteral("file name %1 is the Windows device %2, not a file")
                .arg(quoteField(name), console);
    // A letter and a colon lead to a drive, which the check of the folder's own separators
    // names; any other colon opens a stream of a file.
    if (const qsizetype colon = name.indexOf(u':');
        colon >= 0 && !(colon == 1 && name[0].isLetter()))
        return QStringLiteral("file name %1 names a stream of %2, not a file")
            .arg(quoteField(name), quoteField(QStringView(name).first(colon)));
    return {};
}

QString windowsPathNameProblem(const QString &path)
{
    QStringView name =
        QStringView(path).sliced(qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
    if (name.size() == path.size() && name.size() >= 2 && name[1] == u':' && name[0].isLetter())
        name = name.sliced(2);
    // A path that ends in a separator names a folder, which the writing itself refuses.
    return name.isEmpty() ? QString() : windowsNameProblem(name.toString());
}

QString windowsFoldedName(const QString &name)
{
    QStringView kept(name);
    while (kept.endsWith(u'.') || kept.endsWith(u' '))
        kept.chop(1);
    // One character for one, as NTFS's upper-case table maps them (no ß to SS).
    QString folded;
    folded.reserve(kept.size());
    for (const char32_t c : kept.toUcs4())
        folded.append(QChar::fromUcs4(QChar::toUpper(c)));
    return folded;
}

} // namespace corvane::cli
