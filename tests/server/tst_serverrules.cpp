// The service's rules without HTTP: the query's fields, the parameters against the renderer's
// option rules and words, the canonical spelling, the bounded cache and tag matching.
#include "buttonrequest.h"
#include "connectionguard.h"
#include "editorpage.h"
#include "querystring.h"
#include "replycache.h"
#include "requestwords.h"
#include "service.h"

#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>

using namespace corvane;
using namespace corvane::server;

class TestServerRules : public QObject {
    Q_OBJECT

private slots:
    void splitsQueries_data();
    void splitsQueries();
    void canonicalSpelling_data();
    void canonicalSpelling();
    void refusesInTheRenderersWords_data();
    void refusesInTheRenderersWords();
    void cacheStaysWithinItsBytes();
    void matchesTags();
    void fillsThePageForTheState_data();
    void fillsThePageForTheState();
    void countsClientsPerAddress_data();
    void countsClientsPerAddress();
    void takesEachLimitAndNothingPast_data();
    void takesEachLimitAndNothingPast();
};

void TestServerRules::splitsQueries_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArrayList>("fields"); // name=value after decoding; empty: refused

    QTest::newRow("plain") << QByteArray("a=1&b=2") << QByteArrayList{"a=1", "b=2"};
    QTest::newRow("escapes and plus") << QByteArray("t=%41+B%2b%3D") << QByteArrayList{"t=A B+="};
    QTest::newRow("empty fields skipped") << QByteArray("&&a=&b&") << QByteArrayList{"a=", "b="};
    QTest::newRow("second equals kept") << QByteArray("a=b=c") << QByteArrayList{"a=b=c"};
    QTest::newRow("escaped name") << QByteArray("%74ext=x") << QByteArrayList{"text=x"};
    QTest::newRow("cut escape") << QByteArray("a=%4") << QByteArrayList{};
    QTest::newRow("escape at the end") << QByteArray("a=%") << QByteArrayList{};
    QTest::newRow("not hexadecimal") << QByteArray("a=%G1") << QByteArrayList{};
}

void TestServerRules::splitsQueries()
{
    QFETCH(QByteArray, query);
    QFETCH(QByteArrayList, fields);
    const std::optional<QList<QueryField>> split = splitQuery(query);
    if (fields.isEmpty()) {
        QVERIFY(!split);
        return;
    }
    QVERIFY(split);
    QByteArrayList got;
    for (const QueryField &field : *split)
        got << field.name + '=' + field.value;
    QCOMPARE(got, fields);
    // Encoding and splitting again gives the same bytes.
    for (const QueryField &field : *split)
        QCOMPARE(splitQuery("x=" + percentEncoded(field.value))->constFirst().value, field.value);
}

void TestServerRules::canonicalSpelling_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("canonical");

    QTest::newRow("bare template") << QByteArray("template=3") << QByteArray("template=3");
    QTest::newRow("leading zeros")
        << QByteArray("text=OK&template=011") << QByteArray("template=11&text=OK");
    QTest::newRow("defaults dropped")
        << QByteArray("template=1&scale=1&transparent=false&text-color=000000&text=")
        << QByteArray("template=1");
    QTest::newRow("colour drops the template")
        << QByteArray("template=4&color=%2333cc66&text-color=fFfFfF")
        << QByteArray("color=33CC66&text-color=FFFFFF");
    QTest::newRow("text escaped") << QByteArray("template=0&text=%E6%97%A5+%26")
                                  << QByteArray("template=0&text=%E6%97%A5%20%26");
    QTest::newRow("built-in font") << QByteArray("font=builtin&template=5&text=A")
                                   << QByteArray("template=5&text=A&font=builtin");
    QTest::newRow("download is no part of the picture")
        << QByteArray("template=2&download=a.png&scale=16&transparent=1")
        << QByteArray("template=2&scale=16&transparent=1");
}

void TestServerRules::canonicalSpelling()
{
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, canonical);
    const ParsedButtonRequest parsed = parseButtonRequest(ImageFormat::Png, query);
    if (const auto *fault = std::get_if<RequestFault>(&parsed))
        QFAIL(qPrintable(describeFault(*fault)));
    QCOMPARE(canonicalQuery(std::get<ButtonRequest>(parsed)), canonical);
    const ParsedButtonRequest again = parseButtonRequest(ImageFormat::Png, canonical);
    QCOMPARE(canonicalQuery(std::get<ButtonRequest>(again)), canonical);
}

void TestServerRules::refusesInTheRenderersWords_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("reason");

    const int png = int(ImageFormat::Png), bmp = int(ImageFormat::Bmp);
    QTest::newRow("six characters")
        << QByteArray("template=1&text=%F0%9F%98%80BCDEF") << png
        << QStringLiteral("text \"\U0001F600BCDEF\" has 6 characters; a button takes at most 5");
    QTest::newRow("five with a surrogate pair")
        << QByteArray("template=1&text=%F0%9F%98%80BCDE") << png << QString();
    QTest::newRow("template") << QByteArray("template=%2B1") << png
                              << QStringLiteral("template index \"+1\" is not a number from 0 "
                                                "to 11");
    QTest::newRow("bmp transparent")
        << QByteArray("template=1&transparent=true") << bmp
        << QStringLiteral("transparent needs /button.png; bmp has no transparency");
    QTest::newRow("png transparent")
        << QByteArray("template=1&transparent=true") << png << QString();
    QTest::newRow("colour with two hashes")
        << QByteArray("color=%23%23123456") << png
        << QStringLiteral("color \"##123456\" is not a colour written #RRGGBB");
    QTest::newRow("short colour") << QByteArray("color=FFF") << png
                                  << QStringLiteral("color \"FFF\" is not a colour written "
                                                    "#RRGGBB");
    QTest::newRow("scale") << QByteArray("template=1&scale=016") << png << QString();
    QTest::newRow("scale too large")
        << QByteArray("template=1&scale=99999999999") << png
        << QStringLiteral("scale \"99999999999\" is not a whole number from 1 to 16");
    QTest::newRow("repeated") << QByteArray("template=1&text=A&text=B") << png
                              << QStringLiteral("text is given more than once");
    QTest::newRow("unknown") << QByteArray("template=1&format=png") << png
                             << QStringLiteral(
                                    "unknown parameter \"format\"; use template, text, color, "
                                    "text-color, scale, transparent, font or download");
    QTest::newRow("not UTF-8") << QByteArray("template=1&text=%C3") << png
                               << QStringLiteral("text is not UTF-8");
    QTest::newRow("missing template") << QByteArray("text=A") << png
                                      << QStringLiteral("template is missing (or color, for a "
                                                        "bar of that colour)");
    QTest::newRow("download with a slash")
        << QByteArray("template=1&download=a/b") << png
        << QStringLiteral("download \"a/b\" is not a file name of 1 to 64 letters, digits, "
                          "'.', '_' and '-' that starts with no '.'");
    QTest::newRow("download hidden") << QByteArray("template=1&download=.x") << png
                                     << QStringLiteral("download \".x\" is not a file name of 1 "
                                                       "to 64 letters, digits, '.', '_' and '-' "
                                                       "that starts with no '.'");
    QTest::newRow("download quote") << QByteArray("template=1&download=a%22b") << png
                                    << QStringLiteral("download \"a\\\"b\" is not a file name "
                                                      "of 1 to 64 letters, digits, '.', '_' and "
                                                      "'-' that starts with no '.'");
}

void TestServerRules::refusesInTheRenderersWords()
{
    QFETCH(QByteArray, query);
    QFETCH(int, format);
    QFETCH(QString, reason);
    const ParsedButtonRequest parsed = parseButtonRequest(ImageFormat(format), query);
    if (reason.isEmpty()) {
        QVERIFY(std::holds_alternative<ButtonRequest>(parsed));
        return;
    }
    QVERIFY(std::holds_alternative<RequestFault>(parsed));
    QCOMPARE(describeFault(std::get<RequestFault>(parsed)), reason);
}

void TestServerRules::cacheStaysWithinItsBytes()
{
    const qsizetype capacity = 64 * 1024;
    ReplyCache cache(capacity);
    for (int i = 0; i < 1000; ++i)
        cache.insert(QByteArray::number(i), QByteArray(1000, char(i)));
    QVERIFY(cache.bytes() <= capacity);
    QVERIFY(cache.entries() > 30);
    // The newest stay, the oldest went; a lookup makes an entry the newest.
    QCOMPARE(cache.find("999").value_or(QByteArray()), QByteArray(1000, char(999)));
    QVERIFY(!cache.find("0"));
    const qsizetype kept = cache.entries();
    const QByteArray oldest = QByteArray::number(1000 - kept);
    QVERIFY(cache.find(oldest));
    cache.insert("new", QByteArray(1000, 'n'));
    QVERIFY(cache.find(oldest));
    QVERIFY(!cache.find(QByteArray::number(1000 - kept + 1)));
    // Larger than an eighth of the whole: not kept, and nothing pushed out for it.
    cache.insert("huge", QByteArray(capacity / 4, 'h'));
    QVERIFY(!cache.find("huge"));
    QCOMPARE(cache.entries(), kept);
}

void TestServerRules::matchesTags()
{
    const QByteArray tag = "\"abc\"";
    QVERIFY(tagMatches("\"abc\"", tag));
    QVERIFY(tagMatches("W/\"abc\"", tag));
    QVERIFY(tagMatches("\"x\", \"abc\" ", tag));
    QVERIFY(tagMatches("*", tag));
    QVERIFY(!tagMatches("\"abcd\"", tag));
    QVERIFY(!tagMatches("abc", tag));
    QVERIFY(!tagMatches("", tag));
}

void TestServerRules::fillsThePageForTheState_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("filled");
    // checked-3 | text | preview-src | bmp-href | bar-checked | message
    QTest::newRow("no query: the defaults")
        << QByteArray()
        << QByteArray("|ABCDE|/button.png?template=11&amp;text=ABCDE|"
                      "/button.bmp?template=11&amp;text=ABCDE&amp;download="
                      "button.bmp||");
    QTest::newRow("markup shown as text")
        << QByteArray("template=3&text=%22%3E%3Cb%3E")
        << QByteArray(" checked|&quot;&gt;&lt;b&gt;|/button.png?template=3&amp;text=%22%3E%3Cb%3E|"
                      "/button.bmp?template=3&amp;text=%22%3E%3Cb%3E&amp;download=button.bmp||");
    QTest::newRow("quote and ampersand")
        << QByteArray("template=3&text=%27%26")
        << QByteArray(" checked|&#39;&amp;|/button.png?template=3&amp;text=%27%26|"
                      "/button.bmp?template=3&amp;text=%27%26&amp;download=button.bmp||");
    QTest::newRow("デフォルト") << QByteArray("template=3&text=GO&action=default")
                                << QByteArray(
                                       " checked|ABCDE|/button.png?template=3&amp;text=ABCDE|"
                                       "/button.bmp?template=3&amp;text=ABCDE&amp;"
                                       "download=button.bmp||");
    QTest::newRow("a form's colour without bar=1 is not chosen")
        << QByteArray("template=3&text=GO&color=%23336699")
        << QByteArray(" checked|GO|/button.png?template=3&amp;text=GO|"
                      "/button.bmp?template=3&amp;text=GO&amp;download=button.bmp||");
    QTest::newRow("bar colour and scale")
        << QByteArray("template=3&text=GO&bar=1&color=%23336699&scale=4")
        << QByteArray(" checked|GO|/button.png?color=336699&amp;text=GO|"
                      "/button.bmp?color=336699&amp;text=GO&amp;scale=4&amp;download=button.bmp"
                      "| checked|");
    QTest::newRow("refused: the defaults and why")
        << QByteArray("template=3&text=%3Cscript%3E")
        << QByteArray("|ABCDE|/button.png?template=11&amp;text=ABCDE|"
                      "/button.bmp?template=11&amp;text=ABCDE&amp;download=button.bmp||"
                      "text &quot;&lt;script&gt;&quot; has 8 characters; a button takes at "
                      "most 5");
}

void TestServerRules::fillsThePageForTheState()
{
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, filled);
    const QByteArray page =
        "{{checked-3}}|{{text}}|{{preview-src}}|{{bmp-href}}|{{bar-checked}}|{{message}}";
    QCOMPARE(corvane::server::editorPage(page, query), filled);
}

namespace {

// An IPv4 or IPv6 address as the library hands a client's over.
sockaddr_storage socketAddress(const QByteArray &text)
{
    sockaddr_storage storage{};
    auto *v4 = reinterpret_cast<sockaddr_in *>(&storage);
    auto *v6 = reinterpret_cast<sockaddr_in6 *>(&storage);
    if (inet_pton(AF_INET, text.constData(), &v4->sin_addr) == 1)
        v4->sin_family = AF_INET;
    else if (inet_pton(AF_INET6, text.constData(), &v6->sin6_addr) == 1)
        v6->sin6_family = AF_INET6;
    else
        qFatal("not an address: %s", text.constData());
    return storage;
}

} // namespace

void TestServerRules::countsClientsPerAddress_data()
{
    QTest::addColumn<QByteArrayList>("open"); // two connections, the limit per client
    QTest::addColumn<QByteArray>("next");
    QTest::addColumn<bool>("admitted");

    const QByteArrayList sameV6Net{"2001:db8:1:2::1", "2001:db8:1:2:ffff:ffff:ffff:fffe"};
    QTest::newRow("same /64, a third address")
        << sameV6Net << QByteArray("2001:db8:1:2::3") << false;
    QTest::newRow("the next /64") << sameV6Net << QByteArray("2001:db8:1:3::1") << true;
    QTest::newRow("the /64 before") << sameV6Net << QByteArray("2001:db8:1:1:ffff::1") << true;
    const QByteArrayList twoV4{"192.0.2.1", "::ffff:192.0.2.1"};
    QTest::newRow("IPv4, plain and mapped, is one client")
        << twoV4 << QByteArray("192.0.2.1") << false;
    QTest::newRow("IPv4 mapped, another address")
        << twoV4 << QByteArray("::ffff:192.0.2.2") << true;
    QTest::newRow("IPv4 neighbours are other clients")
        << QByteArrayList{"192.0.2.1", "192.0.2.1"} << QByteArray("192.0.2.2") << true;
    QTest::newRow("mapped addresses are not one /64")
        << QByteArrayList{"::ffff:192.0.2.1", "::ffff:192.0.2.1"} << QByteArray("::ffff:10.0.0.1")
        << true;
}

void TestServerRules::countsClientsPerAddress()
{
    QFETCH(QByteArrayList, open);
    QFETCH(QByteArray, next);
    QFETCH(bool, admitted);
    Metrics metrics;
    ConnectionGuard guard(metrics, 100, 2, std::chrono::seconds(3600));
    QList<GuardedConnection *> opened;
    for (const QByteArray &address : open) {
        const sockaddr_storage storage = socketAddress(address);
        const auto *client = reinterpret_cast<const sockaddr *>(&storage);
        QVERIFY(guard.admit(client));
        opened << guard.opened(-1, client);
    }
    const sockaddr_storage storage = socketAddress(next);
    QCOMPARE(guard.admit(reinterpret_cast<const sockaddr *>(&storage)), admitted);
    // A connection closed makes room again.
    guard.closed(opened.takeLast());
    QVERIFY(guard.admit(reinterpret_cast<const sockaddr *>(&storage)));
    for (GuardedConnection *connection : opened)
        guard.closed(connection);
}

void TestServerRules::takesEachLimitAndNothingPast_data()
{
    // Every parameter's limits, each side. Taken: the canonical query and the attachment's
    // name it gives (after '|'); refused: the whole reason.
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QString>("result");
    const QString name64(64, u'n');
    const auto downloadReason = [](const QString &value) {
        return QStringLiteral("download \"%1\" is not a file name of 1 to 64 letters, digits, "
                              "'.', '_' and '-' that starts with no '.'")
            .arg(value);
    };
    const auto scaleReason = [](const char *value) {
        return QStringLiteral("scale \"%1\" is not a whole number from 1 to 16").arg(value);
    };
    const auto templateReason = [](const char *value) {
        return QStringLiteral("template index \"%1\" is not a number from 0 to 11").arg(value);
    };

    QTest::newRow("template 0") << QByteArray("template=0") << QStringLiteral("template=0|");
    QTest::newRow("template 11") << QByteArray("template=11") << QStringLiteral("template=11|");
    QTest::newRow("template 12") << QByteArray("template=12") << templateReason("12");
    QTest::newRow("template -1") << QByteArray("template=-1") << templateReason("-1");
    QTest::newRow("template empty") << QByteArray("template=") << templateReason("");

    QTest::newRow("text of 5") << QByteArray("template=1&text=ABCDE")
                               << QStringLiteral("template=1&text=ABCDE|");
    QTest::newRow("text of 6") << QByteArray("template=1&text=ABCDEF")
                               << QStringLiteral("text \"ABCDEF\" has 6 characters; a button "
                                                 "takes at most 5");
    QTest::newRow("text of 5 spaces") << QByteArray("template=1&text=+++++")
                                      << QStringLiteral("template=1&text=%20%20%20%20%20|");

    QTest::newRow("scale 1") << QByteArray("template=1&scale=1") << QStringLiteral("template=1|");
    QTest::newRow("scale 2") << QByteArray("template=1&scale=2")
                             << QStringLiteral("template=1&scale=2|");
    QTest::newRow("scale 16") << QByteArray("template=1&scale=16")
                              << QStringLiteral("template=1&scale=16|");
    QTest::newRow("scale 0") << QByteArray("template=1&scale=0") << scaleReason("0");
    QTest::newRow("scale 17") << QByteArray("template=1&scale=17") << scaleReason("17");

    QTest::newRow("colour of 6 digits")
        << QByteArray("color=00000a") << QStringLiteral("color=00000A|");
    QTest::newRow("colour FFFFFF") << QByteArray("color=%23FFFFFF&text-color=FFFFFF")
                                   << QStringLiteral("color=FFFFFF&text-color=FFFFFF|");
    QTest::newRow("colour of 5 digits") << QByteArray("color=00000")
                                        << QStringLiteral("color \"00000\" is not a colour written "
                                                          "#RRGGBB");
    QTest::newRow("colour of 7 digits") << QByteArray("color=0000000")
                                        << QStringLiteral("color \"0000000\" is not a colour "
                                                          "written #RRGGBB");
    QTest::newRow("text colour of 7 digits")
        << QByteArray("template=1&text-color=%231234567")
        << QStringLiteral("text-color \"#1234567\" is not a colour written #RRGGBB");

    QTest::newRow("transparent true")
        << QByteArray("template=1&transparent=true") << QStringLiteral("template=1&transparent=1|");
    QTest::newRow("transparent 0")
        << QByteArray("template=1&transparent=0") << QStringLiteral("template=1|");
    QTest::newRow("transparent TRUE")
        << QByteArray("template=1&transparent=TRUE")
        << QStringLiteral("transparent \"TRUE\" is not 1, true, 0 or false");
    QTest::newRow("transparent 2") << QByteArray("template=1&transparent=2")
                                   << QStringLiteral("transparent \"2\" is not 1, true, 0 or "
                                                     "false");

    QTest::newRow("font builtin") << QByteArray("template=1&font=builtin")
                                  << QStringLiteral("template=1&font=builtin|");
    QTest::newRow("font Builtin")
        << QByteArray("template=1&font=Builtin")
        << QStringLiteral("font \"Builtin\" is not builtin, the one font a URL may ask for");

    QTest::newRow("download of 64")
        << QByteArray("template=1&download=" + name64.toLatin1())
        << QStringLiteral("template=1|") + name64 + QStringLiteral(".png");
    QTest::newRow("download of 64 with .png")
        << QByteArray("template=1&download=" + QByteArray(60, 'n') + ".PNG")
        << QStringLiteral("template=1|") + QString(60, u'n') + QStringLiteral(".PNG");
    QTest::newRow("download of 65")
        << QByteArray("template=1&download=" + name64.toLatin1() + "n")
        << QStringLiteral("download \"%1\" (cut to its first 32 of 65 characters) is not a file "
                          "name of 1 to 64 letters, digits, '.', '_' and '-' that starts with no "
                          "'.'")
               .arg(QString(32, u'n'));
    QTest::newRow("download of 1")
        << QByteArray("template=1&download=a") << QStringLiteral("template=1|a.png");
    QTest::newRow("download empty") << QByteArray("template=1&download=") << downloadReason({});
    QTest::newRow("download of every kind")
        << QByteArray("template=1&download=aZ09._-x") << QStringLiteral("template=1|aZ09._-x.png");
    QTest::newRow("download with a space")
        << QByteArray("template=1&download=a+b") << downloadReason(QStringLiteral("a b"));
    QTest::newRow("download not ASCII")
        << QByteArray("template=1&download=%C3%A9") << downloadReason(QStringLiteral("\u00e9"));
}

void TestServerRules::takesEachLimitAndNothingPast()
{
    QFETCH(QByteArray, query);
    QFETCH(QString, result);
    const ParsedButtonRequest parsed = parseButtonRequest(ImageFormat::Png, query);
    if (const auto *fault = std::get_if<RequestFault>(&parsed)) {
        QCOMPARE(describeFault(*fault), result);
        return;
    }
    const ButtonRequest &button = std::get<ButtonRequest>(parsed);
    QCOMPARE(QString::fromLatin1(canonicalQuery(button)) + u'|' + button.downloadName, result);
}

QTEST_GUILESS_MAIN(TestServerRules)
#include "tst_serverrules.moc"
