#include "codepointvalidator.h"

#include "composer.h"

#include <QLineEdit>

#include <algorithm>

namespace corvane {

CodePointValidator::CodePointValidator(qsizetype maxCount, QLineEdit *edit)
    : QValidator(edit), m_maxCount(maxCount), m_accepted(edit->text())
{
    connect(edit, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_accepted = text; });
}

QValidator::State CodePointValidator::validate(QString &input, int &pos) const
{
    if (codePointCount(input) <= m_maxCount)
        return Acceptable;
    const Fitted fitted = fit(m_accepted, input, m_maxCount);
    input = fitted.text;
    pos = int(fitted.cursor);
    return Acceptable;
}

CodePointValidator::Fitted CodePointValidator::fit(const QString &previous, const QString &edited,
                                                   qsizetype maxCount)
{
    if (codePointCount(edited) <= maxCount)
        return {edited, edited.size()};
    // The insertion is what lies between the parts that the edit left alone.
    const qsizetype shorter = std::min(previous.size(), edited.size());
    qsizetype prefix = 0;
    while (prefix < shorter && previous[prefix] == edited[prefix])
        ++prefix;
    if (prefix > 0 && edited[prefix - 1].isHighSurrogate())
        --prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix &&
           previous[previous.size() - 1 - suffix] == edited[edited.size() - 1 - suffix])
        ++suffix;
    if (suffix > 0 && edited[edited.size() - suffix].isLowSurrogate())
        --suffix;

    const QString head = edited.left(prefix);
    const QString tail = edited.right(suffix);
    const qsizetype room = maxCount - codePointCount(head) - codePointCount(tail);
    if (room < 0) {
        const QString kept = leftCodePoints(edited, maxCount);
        return {kept, kept.size()};
    }
    const QString kept = leftCodePoints(edited.mid(prefix, edited.size() - prefix - suffix), room);
    return {head + kept + tail, head.size() + kept.size()};
}

} // namespace corvane
