#pragma once

#include <QRegularExpression>
#include <QStringList>

namespace corvane::test {

// The keys of the batch runs that hold a folder, from the names of their lock files among
// `names`.
inline QStringList batchLockKeys(const QStringList &names)
{
    static const QRegularExpression lock(
        QStringLiteral("^\\.corvane-button-([0-9a-f]{16})\\.lock$"));
    QStringList keys;
    for (const QString &name : names) {
        if (const QRegularExpressionMatch match = lock.match(name); match.hasMatch())
            keys << match.captured(1);
    }
    return keys;
}

} // namespace corvane::test
