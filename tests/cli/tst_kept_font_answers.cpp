/*
 * Runs the button program several times in a home directory made for the test, and compares both
 * the images and what the program says about fonts on standard error. The first run in a new home
 * keeps its answers, a later run either draws with them or has to pass them over, and a run on
 * Qt's offscreen platform gives the image to compare with. The order of the runs matters, as each
 * one finds what the earlier ones left in the home.
 */
#include "lcarsfontconfig.h"
#include "processrun.h"

#include <QtTest>

#include <memory>

using corvane::test::ProcessResult;

// A single call may leave fontconfig's configuration unread when an earlier run kept its
// answers. The buttons must stay exactly those of Qt's own platform reading the configuration,
// and any change to the configuration, the fonts or the environment must be noticed.
class KeptFontAnswersTest : public QObject {
    Q_OBJECT
public:
    // What happens between the first run and the next. Each value needs its branch in
    // changesAreNoticed(); without one nothing would change and the kept answers would rightly be
    // used.
    enum class Change { UserConfiguration, UserLcars, NoSmoothing, Language, Damaged, WideText };
    Q_ENUM(Change)

private slots:
    void init();
    void keptAnswersDrawTheSameButtons_data();
    void keptAnswersDrawTheSameButtons();
    void changesAreNoticed_data();
    void changesAreNoticed();

private:
    // No display, no platform chosen, a home of the test's own, and the fonts' story told.
    QProcessEnvironment environment() const;
    // Takes its argument by value, so the caller's environment stays without a platform for the
    // runs that follow.
    QProcessEnvironment onQtsOwnPlatform(QProcessEnvironment environment) const;
    ProcessResult render(const QStringList &arguments, const QProcessEnvironment &environment);
    // A missing file reads as empty, and two missing files would compare equal. The tests
    // therefore check for content before they compare.
    QByteArray read(const QString &name) const;
    QString home(const QString &name) const { return m_home->filePath(name); }
    void write(const QString &path, const QByteArray &bytes) const;

    // New for each row, so no answers from an earlier row are found.
    std::unique_ptr<QTemporaryDir> m_home;
};

namespace {

// Parts of the program's own messages, which have to change together with its wording. They appear
// because environment() sets CORVANE_BUTTON_DEBUG_FONTS.
constexpr auto kKept = "fonts: answers kept for the next run";
constexpr auto kUsed = "fonts: drawn with the kept answers";

// With target "pattern" the edit applies to each font request before matching, so smoothing is off
// whichever font is found.
const QByteArray kNoSmoothing = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <match target="pattern"><edit name="antialias" mode="assign"><bool>false</bool></edit></match>
</fontconfig>
)";

} // namespace

void KeptFontAnswersTest::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
}

QProcessEnvironment KeptFontAnswersTest::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without the XDG variables, configuration and cache are looked for in .config and .cache
    // below HOME, where these tests write. The FONTCONFIG variables would point to another
    // configuration, and FC_DEBUG would add fontconfig's own output.
    for (const char *name :
         {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME",
          "XDG_DATA_HOME", "XDG_CACHE_HOME", "FONTCONFIG_FILE", "FONTCONFIG_PATH",
          "FONTCONFIG_SYSROOT", "FC_DEBUG"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), m_home->path());
    environment.insert(QStringLiteral("CORVANE_BUTTON_DEBUG_FONTS"), QStringLiteral("1"));
    return environment;
}

QProcessEnvironment KeptFontAnswersTest::onQtsOwnPlatform(QProcessEnvironment environment) const
{
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

ProcessResult KeptFontAnswersTest::render(const QStringList &arguments,
                                          const QProcessEnvironment &environment)
{
    // The working directory is the home, so "--output first" creates the file that read("first")
    // opens.
    return corvane::test::runProcess(QStringLiteral(CORVANE_BUTTON_EXECUTABLE), arguments,
                                     environment, m_home->path());
}

QByteArray KeptFontAnswersTest::read(const QString &name) const
{
    QFile file(home(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void KeptFontAnswersTest::write(const QString &path, const QByteArray &bytes) const
{
    // A new home has no .config/fontconfig yet, and QFile creates no folders.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

void KeptFontAnswersTest::keptAnswersDrawTheSameButtons_data()
{
    QTest::addColumn<QStringList>("button");
    QTest::newRow("start-up button") << QStringList{"--template", "11", "--text", "ABCDE"};
    QTest::newRow("wide, condensed") << QStringList{"--template", "3", "--text", "WWWWW"};
    QTest::newRow("bare") << QStringList{"--template", "0", "--text", ""};
    QTest::newRow("small letters, signs") << QStringList{"--template", "6", "--text", "a~ {|"};
    QTest::newRow("enlarged, see-through") << QStringList{
        "--template", "7", "--text", "M4W0W", "--scale", "3", "--format", "png", "--transparent"};
    QTest::newRow("own colours") << QStringList{"--color", "#123456", "--text-color",
                                                "#fedcba", "--text",  "Q9"};
}

void KeptFontAnswersTest::keptAnswersDrawTheSameButtons()
{
    QFETCH(QStringList, button);
    const QProcessEnvironment env = environment();
    // The output names have no extension, so only a row's own --format can change the image format
    // between the runs.
    const ProcessResult first = render(button + QStringList{"--output", "first"}, env);
    QCOMPARE(first.status, 0);
    // If nothing had been kept here, the next run would have nothing to draw with.
    QVERIFY2(first.err.contains(kKept), first.err.constData());
    const ProcessResult kept = render(button + QStringList{"--output", "kept"}, env);
    QCOMPARE(kept.status, 0);
    QVERIFY2(kept.err.contains(kUsed), kept.err.constData());
    // The reference: an explicitly chosen platform makes Qt read fontconfig's configuration
    // itself.
    QCOMPARE(render(button + QStringList{"--output", "qt"}, onQtsOwnPlatform(env)).status, 0);

    QVERIFY(!read(QStringLiteral("kept")).isEmpty());
    QVERIFY(read(QStringLiteral("kept")) == read(QStringLiteral("first")));
    QVERIFY(read(QStringLiteral("kept")) == read(QStringLiteral("qt")));
}

void KeptFontAnswersTest::changesAreNoticed_data()
{
    QTest::addColumn<Change>("change");
    // Phrases that must all appear on standard error in the run after the change.
    QTest::addColumn<QByteArrayList>("said");
    // Whether the button still comes out in the embedded replacement font.
    QTest::addColumn<bool>("replacement");
    const QByteArray changed = "fontconfig's configuration or fonts changed";
    // Whether the answers are kept again depends on how soon after the change the call reads
    // the configuration (a file changed within a second is not trusted), so that is not asked.
    QTest::newRow("user configuration added")
        << Change::UserConfiguration << QByteArrayList{changed} << true;
    QTest::newRow("LCARS installed for the user")
        << Change::UserLcars
        << QByteArrayList{changed, "answers not kept: more than the button font was drawn"}
        << false;
    QTest::newRow("smoothing turned off")
        << Change::NoSmoothing
        << QByteArrayList{changed, "answers not kept: fontconfig's configuration changes how"}
        << false;
    // The fonts stay as they were, so the answers are renewed at once and the button looks the
    // same.
    QTest::newRow("another language")
        << Change::Language
        << QByteArrayList{"the program, its libraries or the environment changed", kKept} << true;
    QTest::newRow("answers damaged")
        << Change::Damaged << QByteArrayList{"not in this program's form", kKept} << true;
    QTest::newRow("a character beyond them")
        << Change::WideText << QByteArrayList{"the text needs more than the button font"} << true;
}

void KeptFontAnswersTest::changesAreNoticed()
{
    QFETCH(Change, change);
    QFETCH(QByteArrayList, said);
    QFETCH(bool, replacement);
    // Neither this nor the button is const, as one case changes the environment and another the
    // text.
    QProcessEnvironment env = environment();
    QStringList button{"--template", "2", "--text", "OK"};
    const ProcessResult first = render(button + QStringList{"--output", "first"}, env);
    QCOMPARE(first.status, 0);
    QVERIFY2(first.err.contains(kKept), first.err.constData());

    // The place where fontconfig looks for a user's configuration when XDG_CONFIG_HOME is not set.
    const QString userConfiguration = home(QStringLiteral(".config/fontconfig/fonts.conf"));
    switch (change) {
    case Change::UserConfiguration:
        write(userConfiguration, "<?xml version=\"1.0\"?>\n<fontconfig/>\n");
        break;
    case Change::UserLcars:
        QVERIFY(QDir().mkpath(QFileInfo(userConfiguration).path()));
        // The helper is given the folder and has to return exactly the path that fontconfig reads,
        // or the font would never be found.
        QCOMPARE(corvane::test::writeLcarsFontConfig(QFileInfo(userConfiguration).path()),
                 userConfiguration);
        break;
    case Change::NoSmoothing:
        write(userConfiguration, kNoSmoothing);
        break;
    case Change::Language:
        env.insert(QStringLiteral("LANG"), QStringLiteral("ja_JP.UTF-8"));
        break;
    case Change::Damaged:
        // Overwrites what the first run kept. The next run has to reject it, draw correctly and
        // keep new answers.
        write(home(QStringLiteral(".cache/corvane-button/font-answers")),
              "corvane-button font answers 1\nkey 0\nprintable 1\nend\n");
        break;
    case Change::WideText:
        // Ä lies outside the characters the answers are kept for.
        button = QStringList{"--template", "2", "--text", QStringLiteral("OÄ")};
        // Draws "first" again with the new text, otherwise the last comparison would set "OK"
        // against "OÄ". Qt's own platform is used so that this extra run does not go by the kept
        // answers.
        QCOMPARE(render(button + QStringList{"--output", "first"}, onQtsOwnPlatform(env)).status,
                 0);
        break;
    }

    const ProcessResult after = render(button + QStringList{"--output", "after"}, env);
    QCOMPARE(after.status, 0);
    // Checked for each change: whatever the reason, the kept answers must not have been used.
    QVERIFY2(!after.err.contains(kUsed), after.err.constData());
    for (const QByteArray &words : said)
        QVERIFY2(after.err.contains(words), after.err.constData());
    QCOMPARE(render(button + QStringList{"--output", "qt"}, onQtsOwnPlatform(env)).status, 0);
    QVERIFY(!read(QStringLiteral("after")).isEmpty());
    QVERIFY(read(QStringLiteral("after")) == read(QStringLiteral("qt")));
    // Compares two truth values. With LCARS installed, replacement is false, so "after" has to
    // differ from "first"; with another language it is true, and both have to be the same bytes.
    QCOMPARE(read(QStringLiteral("after")) == read(QStringLiteral("first")), replacement);
}

QTEST_GUILESS_MAIN(KeptFontAnswersTest)
#include "tst_kept_font_answers.moc"
