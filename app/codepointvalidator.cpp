/*
 * Decides what an edit may leave in the box by comparing it with the text held before. validate()
 * drops untypable characters, has fit() shorten an insertion that is too long, and rewrites its
 * arguments in place, so it answers Acceptable instead of refusing. m_accepted carries the earlier
 * text from one edit to the next.
 */
#include "codepointvalidator.h"

#include "composer.h"

#include <QLineEdit>

#include <algorithm>

namespace corvane {

CodePointValidator::CodePointValidator(qsizetype maxCount, QLineEdit *edit)
    : QValidator(edit), m_maxCount(maxCount), m_accepted(edit->text())
{
    // The signal comes after validation, so validate() still finds the previous text in
    // m_accepted. Text set by the program is followed as well.
    connect(edit, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_accepted = text; });
}

namespace {

// What the box takes when typed: printable characters, formatting ones (joiners, direction
// marks) and private use; a control character, a tab say, would draw an unreadable sliver.
bool typable(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return QChar::isPrint(c) || category == QChar::Other_Format ||
           category == QChar::Other_PrivateUse;
}

} // namespace

void CodePointValidator::dropUntypable(QString &text, int &pos)
{
    QString kept;
    kept.reserve(text.size());
    int keptPos = pos;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is judged and kept as a whole; a lone surrogate is judged by itself.
        const qsizetype length =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2
                                                                                             : 1;
        const char32_t c = length == 2 ? QChar::surrogateToUcs4(text[i], text[i + 1])
                                       : char32_t(text[i].unicode());
        // With "a", tab, "b" and pos 2, the tab at index 1 goes and pos becomes 1.
        if (typable(c))
            kept += text.mid(i, length);
        else if (i < pos)
            keptPos -= int(length);
        i += length;
    }
    text = kept;
    pos = keptPos;
}

QValidator::State CodePointValidator::validate(QString &input, int &pos) const
{
    // Pasted text goes through here too, which typing's own filter never sees.
    dropUntypable(input, pos);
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
    // validate() has already ruled this case out; another caller gets the cursor at the end.
    if (codePointCount(edited) <= maxCount)
        return {edited, edited.size()};
    // The insertion is what lies between the parts that the edit left alone.
    const qsizetype shorter = std::min(previous.size(), edited.size());
    qsizetype prefix = 0;
    while (prefix < shorter && previous[prefix] == edited[prefix])
        ++prefix;
    // Two different characters can share a high surrogate, so the common part could end inside a
    // pair; stepping back keeps the pair in the insertion.
    if (prefix > 0 && edited[prefix - 1].isHighSurrogate())
        --prefix;
    qsizetype suffix = 0;
    // Stopping at shorter - prefix keeps the two parts from overlapping when letters repeat, as
    // when "aa" becomes "aaa".
    while (suffix < shorter - prefix &&
           previous[previous.size() - 1 - suffix] == edited[edited.size() - 1 - suffix])
        ++suffix;
    if (suffix > 0 && edited[edited.size() - suffix].isLowSurrogate())
        --suffix;

    const QString head = edited.left(prefix);
    const QString tail = edited.right(suffix);
    // With a maximum of 5, "ABCD" edited to "ABxyCD" has head "AB", tail "CD" and room 1, which
    // gives "ABxCD" with the cursor at 3.
    const qsizetype room = maxCount - codePointCount(head) - codePointCount(tail);
    // The untouched parts alone can exceed the maximum if the earlier text already did; the whole
    // text is then cut from its end.
    if (room < 0) {
        const QString kept = leftCodePoints(edited, maxCount);
        return {kept, kept.size()};
    }
    const QString kept = leftCodePoints(edited.mid(prefix, edited.size() - prefix - suffix), room);
    return {head + kept + tail, head.size() + kept.size()};
}

} // namespace corvane
