// The editor's page against the editor itself: the same name for each template, for screen
// readers, and the same start-up button.
#include "editorpage.h"
#include "mainwindow.h"
#include "templates.h"

#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QtTest>

using namespace corvane;

// Both sides are built in this process: a real MainWindow, whose widgets are found by object name,
// and the page's HTML, which is read with regular expressions. A change to the order of attributes
// in the page therefore needs the patterns here changed as well.
class TestPageNames : public QObject {
    Q_OBJECT

private slots:
    void namesEachTemplateAsTheEditor();
    void startsWithTheEditorsButton();

private:
    static QString startPage();
};

// An empty query gives the page as a first visit shows it. If the resource can't be opened the
// result is empty, and both tests then fail for want of a match.
QString TestPageNames::startPage()
{
    QFile file(QStringLiteral(":/corvane-server/index.html"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(server::editorPage(file.readAll(), {}));
}

void TestPageNames::namesEachTemplateAsTheEditor()
{
    MainWindow editor;
    // Each option's label: its radio button, its picture and the name that screen readers read.
    static const QRegularExpression option(QStringLiteral(
        "<label class=\"template\"><input type=\"radio\" name=\"template\" value=\"(\\d+)\"[^>]*>"
        "<img [^>]*><span class=\"visually-hidden\">([^<]*)</span></label>"));
    QStringList pageNames(kTemplateCount);
    int options = 0;
    for (auto it = option.globalMatch(startPage()); it.hasNext(); ++options) {
        const QRegularExpressionMatch match = it.next();
        const int index = match.captured(1).toInt();
        // The value comes from the page's text, so it is checked before it is used as an index.
        QVERIFY(index >= 0 && index < kTemplateCount);
        // Going through a document fragment decodes entities, so "&amp;" in the page compares
        // equal to "&" in the widget's name.
        pageNames[index] = QTextDocumentFragment::fromHtml(match.captured(2)).toPlainText();
    }
    // The right count alone doesn't rule out a value used twice. Such a page leaves another entry
    // of pageNames empty, and the loop below fails on that, since the editor's names must not be
    // empty.
    QCOMPARE(options, kTemplateCount);
    for (int i = 0; i < kTemplateCount; ++i) {
        auto *button = editor.findChild<QRadioButton *>(QStringLiteral("templateButton%1").arg(i));
        QVERIFY(button);
        QVERIFY(!button->accessibleName().isEmpty());
        QCOMPARE(pageNames[i], button->accessibleName());
    }
}

void TestPageNames::startsWithTheEditorsButton()
{
    MainWindow editor;
    const QString page = startPage();
    static const QRegularExpression checked(
        QStringLiteral("<input type=\"radio\" name=\"template\" value=\"(\\d+)\" checked "));
    const QRegularExpressionMatch option = checked.match(page);
    QVERIFY(option.hasMatch());
    // Counted over the whole page, so the option matched above is the only one that starts
    // checked.
    QCOMPARE(page.count(QStringLiteral(" checked ")), 1);
    auto *start =
        editor.findChild<QRadioButton *>(QStringLiteral("templateButton") + option.captured(1));
    QVERIFY(start && start->isChecked());

    static const QRegularExpression text(
        QStringLiteral("<input id=\"text\" [^>]*value=\"([^\"]*)\""));
    const QRegularExpressionMatch box = text.match(page);
    QVERIFY(box.hasMatch());
    QCOMPARE(QTextDocumentFragment::fromHtml(box.captured(1)).toPlainText(),
             editor.findChild<QLineEdit *>(QStringLiteral("textEdit"))->text());
}

QTEST_MAIN(TestPageNames)
#include "tst_pagenames.moc"
