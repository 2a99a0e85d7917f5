#pragma once

#include <QString>
#include <QValidator>

class QLineEdit;

namespace corvane {

// Holds a line edit to a number of characters counted the composer's way, a surrogate pair
// as one. An insertion that does not fit keeps only its first characters that do, as the
// Windows edit box does with its maximum length; a character typed into a full box is lost.
// Control characters are dropped from pasted text, as the box drops them when typed.
class CodePointValidator : public QValidator {
    Q_OBJECT
public:
    CodePointValidator(qsizetype maxCount, QLineEdit *edit);

    State validate(QString &input, int &pos) const override;

    struct Fitted {
        QString text;
        qsizetype cursor; // just after what was kept of the insertion
    };
    // `text` without the characters that typing never enters (controls such as a tab),
    // `pos` moved with what stood before it.
    static void dropUntypable(QString &text, int &pos);

    // What an edit that turned `previous` into `edited` leaves in the box.
    static Fitted fit(const QString &previous, const QString &edited, qsizetype maxCount);

private:
    qsizetype m_maxCount;
    QString m_accepted; // the edit's text before the change being validated
};

} // namespace corvane
