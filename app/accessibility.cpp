#include "accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeySequence>
#include <QPushButton>

namespace corvane {

namespace {

// Screen readers' texts and the tooltips, translated in a context of their own.
QString translate(const char *text)
{
    return QCoreApplication::translate("corvane::Accessibility", text);
}

//: A command button's tooltip: its caption, then its key.
constexpr const char *kToolTip = QT_TRANSLATE_NOOP("corvane::Accessibility", "%1 (%2)");
constexpr const char *kPreviewName = QT_TRANSLATE_NOOP("corvane::Accessibility", "出来上がり");
//: The preview's name, then the colour of its template.
constexpr const char *kPreviewWithTemplate = QT_TRANSLATE_NOOP("corvane::Accessibility", "%1: %2");
//: The preview's name, then the text on the button in quotation marks.
constexpr const char *kPreviewWithText = QT_TRANSLATE_NOOP("corvane::Accessibility", "%1「%2」");

// The platform's key for an action, or `fallback` where the platform has none.
QKeySequence standardKey(QKeySequence::StandardKey key, QKeyCombination fallback)
{
    const QKeySequence standard(key);
    return standard.isEmpty() ? QKeySequence(fallback) : standard;
}

constexpr const char *kDecoration = "corvaneDecoration";
constexpr const char *kHidesDecorations = "corvaneHidesDecorations";

QList<QWidget *> shownChildren(const QWidget *frame)
{
    QList<QWidget *> shown;
    for (QObject *child : frame->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (widget && !widget->isWindow() && !widget->property(kDecoration).toBool())
            shown.append(widget);
    }
    return shown;
}

// A frame whose children are its controls alone; it keeps a group box's role and title.
class FrameWithoutDecorations : public QAccessibleWidget {
public:
    explicit FrameWithoutDecorations(QWidget *frame)
        : QAccessibleWidget(frame, qobject_cast<QGroupBox *>(frame) ? QAccessible::Grouping
                                                                    : QAccessible::Client)
    {
    }

    int childCount() const override { return int(shownChildren(widget()).size()); }

    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> shown = shownChildren(widget());
        return index >= 0 && index < shown.size()
                   ? QAccessible::queryAccessibleInterface(shown[index])
                   : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child ? int(shownChildren(widget()).indexOf(child->object())) : -1;
    }

    QString text(QAccessible::Text t) const override
    {
        const auto *box = qobject_cast<QGroupBox *>(widget());
        if (t == QAccessible::Name && box && widget()->accessibleName().isEmpty())
            return box->title();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *frameFactory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (widget && widget->property(kHidesDecorations).toBool())
        return new FrameWithoutDecorations(widget);
    return nullptr;
}

} // namespace

void hideDecorationsFromScreenReaders(QWidget *frame)
{
    static const bool installed = [] {
        QAccessible::installFactory(frameFactory);
        return true;
    }();
    Q_UNUSED(installed);
    frame->setProperty(kHidesDecorations, true);
    // While a screen reader listens, Qt made the frame's usual interface as the frame was
    // made; that one goes, so that the next question gets the frame without decorations.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(frame);
    if (made && !dynamic_cast<FrameWithoutDecorations *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void markAsDecoration(QWidget *widget)
{
    widget->setProperty(kDecoration, true);
}

std::array<QKeySequence, 5> commandKeys()
{
    // Save and Print are Ctrl+S and Ctrl+P wherever Qt knows the platform's keys; Quit is
    // Ctrl+Q on the Linux desktops and has no standard key on Windows.
    return {QKeySequence(Qt::Key_F5), standardKey(QKeySequence::Save, Qt::CTRL | Qt::Key_S),
            standardKey(QKeySequence::Quit, Qt::CTRL | Qt::Key_Q),
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D),
            standardKey(QKeySequence::Print, Qt::CTRL | Qt::Key_P)};
}

void addCommandShortcuts(const std::array<QPushButton *, 5> &commands)
{
    const std::array<QKeySequence, 5> keys = commandKeys();
    for (std::size_t i = 0; i < commands.size(); ++i) {
        commands[i]->setShortcut(keys[i]);
        commands[i]->setToolTip(translate(kToolTip).arg(
            commands[i]->text(), keys[i].toString(QKeySequence::NativeText)));
    }
}

QString templateAccessibleName(int index)
{
    return QCoreApplication::translate(kTemplateNameContext,
                                       kTemplateColours.at(index).japaneseName);
}

QString previewAccessibleName(const std::array<bool, kTemplateCount> &selected, const QString &text)
{
    QString name = translate(kPreviewName);
    for (int i = kTemplateCount - 1; i >= 0; --i) {
        if (selected[i]) {
            name = translate(kPreviewWithTemplate).arg(name, templateAccessibleName(i));
            break;
        }
    }
    if (!text.isEmpty())
        name = translate(kPreviewWithText).arg(name, text);
    return name;
}

} // namespace corvane
