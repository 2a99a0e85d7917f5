#include "accessibility.h"

#include <QKeySequence>
#include <QPushButton>

namespace corvane {

void addCommandShortcuts(const std::array<QPushButton *, 5> &commands)
{
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const QKeySequence key(kCommandKeys[i]);
        commands[i]->setShortcut(key);
        commands[i]->setToolTip(QStringLiteral("%1 (%2)").arg(
            commands[i]->text(), key.toString(QKeySequence::NativeText)));
    }
}

QString templateAccessibleName(int index)
{
    return QString::fromLatin1(kTemplateColours.at(index).name);
}

QString previewAccessibleName(const std::array<bool, kTemplateCount> &selected, const QString &text)
{
    QString name = QStringLiteral("出来上がり");
    for (int i = kTemplateCount - 1; i >= 0; --i) {
        if (selected[i]) {
            name += QStringLiteral(": ") + templateAccessibleName(i);
            break;
        }
    }
    if (!text.isEmpty())
        name += QStringLiteral("「%1」").arg(text);
    return name;
}

} // namespace corvane
