// The service's rules without HTTP: the query's fields, the parameters against the renderer's
// option rules and words, the canonical spelling, the bounded cache and tag matching.
#include "buttondrawer.h"
#include "buttonfont.h"
#include "buttonrequest.h"
#include "connectionguard.h"
#include "editorpage.h"
#include "querystring.h"
#include "replycache.h"
#include "requestwords.h"
#include "service.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <zlib.h>

using namespace corvane;
using namespace corvane::server;

// Lets a DrawingInputs travel as a test column, which stores its values by their registered
// meta-type.
Q_DECLARE_METATYPE(DrawingInputs)

class TestServerRules : public QObject {
    Q_OBJECT

private slots:
    void splitsQueries_data();
    void splitsQueries();
    void percentEncodesEveryByte();
    void canonicalSpelling_data();
    void canonicalSpelling();
    void refusesInTheRenderersWords_data();
    void refusesInTheRenderersWords();
    void cacheStaysWithinItsBytes();
    void cacheKeepsEachPartsShare();
    void matchesTags();
    void tagsFollowWhatIsDrawn_data();
    void tagsFollowWhatIsDrawn();
    void readsTheDrawingInputs();
    void fillsThePageForTheState_data();
    void fillsThePageForTheState();
    void escapesWhatTheUserGave_data();
    void escapesWhatTheUserGave();
    void namesTheChosenColours_data();
    void namesTheChosenColours();
    void readsAcceptEncoding_data();
    void readsAcceptEncoding();
    void servesThePageFiles_data();
    void servesThePageFiles();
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
    // Traced: %41 is A, the plus is a space, %2b is a plus although its digit is in small letters,
    // and %3D is an equals sign. Decoding comes after the split, so the last one is part of the
    // value and no separator.
    QTest::newRow("escapes and plus") << QByteArray("t=%41+B%2b%3D") << QByteArrayList{"t=A B+="};
    // Nothing between two ampersands is no field at all, while "b" without an equals sign is a
    // field with an empty value. The two must not be mixed up.
    QTest::newRow("empty fields skipped") << QByteArray("&&a=&b&") << QByteArrayList{"a=", "b="};
    // Only the first equals sign separates name and value.
    QTest::newRow("second equals kept") << QByteArray("a=b=c") << QByteArrayList{"a=b=c"};
    // Names are decoded like values, so an escaped spelling can't slip past a comparison with
    // "text".
    QTest::newRow("escaped name") << QByteArray("%74ext=x") << QByteArrayList{"text=x"};
    // One bad escape refuses the whole query, not just its field: the result is nullopt rather
    // than a shorter list.
    QTest::newRow("cut escape") << QByteArray("a=%4") << QByteArrayList{};
    QTest::newRow("escape at the end") << QByteArray("a=%") << QByteArrayList{};
    QTest::newRow("not hexadecimal") << QByteArray("a=%G1") << QByteArrayList{};
}

void TestServerRules::splitsQueries()
{
    QFETCH(QByteArray, query);
    QFETCH(QByteArrayList, fields);
    const std::optional<QList<QueryField>> split = splitQuery(query);
    // An empty expected list stands for a refusal, so these rows can't describe a query that is
    // accepted and has no fields.
    if (fields.isEmpty()) {
        QVERIFY(!split);
        return;
    }
    QVERIFY(split);
    QByteArrayList got;
    for (const QueryField &field : *split)
        got << field.name + '=' + field.value;
    // Lists are compared in order, so the fields must come out in the order in which the query
    // gives them.
    QCOMPARE(got, fields);
    // Encoding and splitting again gives the same bytes.
    for (const QueryField &field : *split)
        QCOMPARE(splitQuery("x=" + percentEncoded(field.value))->constFirst().value, field.value);
}

void TestServerRules::percentEncodesEveryByte()
{
    // All 256 byte values, so that a change of who encodes them shows in any one byte: the
    // unreserved characters stay as they are, every other byte is %XX in capitals.
    const QByteArrayView unreserved =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
    // Built side by side from the same loop, so byte n of the input and its spelling are always
    // made from one value.
    QByteArray all, expected;
    for (int value = 0; value < 256; ++value) {
        // The hexadecimal digits below are made from the int and not from this char, which may be
        // negative from 128 on. 10 gives "a", padded to "0a" and raised to "0A"; 255 gives "FF".
        const char byte = char(value);
        all.append(byte);
        if (unreserved.contains(byte))
            expected.append(byte);
        else
            expected.append('%').append(
                QByteArray::number(value, 16).rightJustified(2, '0').toUpper());
    }
    QCOMPARE(percentEncoded(all), expected);
    // The way back covers the bytes that mean something in a query. Zero, '&', '=', '+' and '%'
    // all return as data because each of them was escaped.
    QCOMPARE(splitQuery("x=" + expected)->constFirst().value, all);
}

void TestServerRules::canonicalSpelling_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("canonical");

    QTest::newRow("bare template") << QByteArray("template=3") << QByteArray("template=3");
    // The canonical form has an order of its own and writes the number without leading zeros, so
    // both spellings of this button end as one string.
    QTest::newRow("leading zeros")
        << QByteArray("text=OK&template=011") << QByteArray("template=11&text=OK");
    // A parameter that holds its default is left out: scale 1, no transparency, black text and an
    // empty text. A URL that spells them out is then the same as one that doesn't.
    QTest::newRow("defaults dropped")
        << QByteArray("template=1&scale=1&transparent=false&text-color=000000&text=")
        << QByteArray("template=1");
    // A bar colour takes the template's place, so template 4 no longer counts and must not make a
    // second spelling. The hash is dropped and the digits are capitals.
    QTest::newRow("colour drops the template")
        << QByteArray("template=4&color=%2333cc66&text-color=fFfFfF")
        << QByteArray("color=33CC66&text-color=FFFFFF");
    // A space may arrive as a plus but always leaves as %20. The three bytes of the UTF-8
    // character stay three escapes.
    QTest::newRow("text escaped") << QByteArray("template=0&text=%E6%97%A5+%26")
                                  << QByteArray("template=0&text=%E6%97%A5%20%26");
    QTest::newRow("built-in font") << QByteArray("font=builtin&template=5&text=A")
                                   << QByteArray("template=5&text=A&font=builtin");
    // The download name changes how a reply is saved and not what is drawn, so URLs that differ
    // only in it share one canonical form.
    QTest::newRow("download is no part of the picture")
        << QByteArray("template=2&download=a.png&scale=16&transparent=1")
        << QByteArray("template=2&scale=16&transparent=1");
}

void TestServerRules::canonicalSpelling()
{
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, canonical);
    // PNG is used because it takes every parameter; as BMP, the rows with transparent=1 would be
    // refused.
    const ParsedButtonRequest parsed = parseButtonRequest(ImageFormat::Png, query);
    if (const auto *fault = std::get_if<RequestFault>(&parsed))
        QFAIL(qPrintable(describeFault(*fault)));
    QCOMPARE(canonicalQuery(std::get<ButtonRequest>(parsed)), canonical);
    // The canonical form must be a fixed point: read again, it gives itself. Without that, one
    // picture could have two spellings.
    const ParsedButtonRequest again = parseButtonRequest(ImageFormat::Png, canonical);
    QCOMPARE(canonicalQuery(std::get<ButtonRequest>(again)), canonical);
}

void TestServerRules::refusesInTheRenderersWords_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<int>("format");
    // The complete sentence that is expected, or an empty string for a query that must be
    // accepted.
    QTest::addColumn<QString>("reason");

    const int png = int(ImageFormat::Png), bmp = int(ImageFormat::Bmp);
    // Characters are counted as code points. The escape is U+1F600, two UTF-16 units but one
    // character, so with BCDEF it makes 6. A later row drops the F and is accepted with 5
    // characters in 6 units.
    QTest::newRow("six characters")
        << QByteArray("template=1&text=%F0%9F%98%80BCDEF") << png
        << QStringLiteral("text \"\U0001F600BCDEF\" has 6 characters; a button takes at most 5");
    // The reason quotes the tab as a backslash and a t, which keeps it on one line.
    QTest::newRow("tab") << QByteArray("template=1&text=A%09B") << png
                         << QStringLiteral("text \"A\\tB\" holds a control character (U+0009); "
                                           "a button takes none");
    // The text doesn't end at the zero byte: it is one character long, and that character is
    // refused.
    QTest::newRow("NUL") << QByteArray("template=1&text=%00") << png
                         << QStringLiteral("text \"\\x00\" holds a control character (U+0000); "
                                           "a button takes none");
    // Of several control characters the first is named, here U+000D and not the line feed after
    // it. The quotation still shows both.
    QTest::newRow("CR LF") << QByteArray("template=1&text=A%0D%0A") << png
                           << QStringLiteral("text \"A\\r\\n\" holds a control character "
                                             "(U+000D); a button takes none");
    // DEL lies above the printable ASCII characters, so a test for values below 32 alone would let
    // it through.
    QTest::newRow("DEL") << QByteArray("template=1&text=%7F") << png
                         << QStringLiteral("text \"\\x7F\" holds a control character (U+007F); "
                                           "a button takes none");
    // C2 85 is the UTF-8 form of U+0085. The check runs on decoded characters, so controls beyond
    // ASCII are found too, and they are quoted with four digits.
    QTest::newRow("C1 next line") << QByteArray("template=1&text=A%C2%85") << png
                                  << QStringLiteral("text \"A\\u0085\" holds a control "
                                                    "character (U+0085); a button takes none");
    // E2 80 8D is U+200D. Unicode counts it as a format character, not a control one, and joined
    // scripts and emoji need it. It does count towards the length, here 3.
    QTest::newRow("joiner is no control")
        << QByteArray("template=1&text=A%E2%80%8DB") << png << QString();
    // The tab is the sixth character, so both rules are broken, and one fixed order decides which
    // reason is given.
    QTest::newRow("six characters with a tab: the length first")
        << QByteArray("template=1&text=ABCDE%09") << png
        << QStringLiteral("text \"ABCDE\\t\" has 6 characters; a button takes at most 5");
    QTest::newRow("five with a surrogate pair")
        << QByteArray("template=1&text=%F0%9F%98%80BCDE") << png << QString();
    // %2B is a plus sign, which a plain conversion to int would accept. An index may hold digits
    // only.
    QTest::newRow("template") << QByteArray("template=%2B1") << png
                              << QStringLiteral("template index \"+1\" is not a number from 0 "
                                                "to 11");
    // The same query is accepted in the next row, so the refusal comes from the format and not
    // from the value.
    QTest::newRow("bmp transparent")
        << QByteArray("template=1&transparent=true") << bmp
        << QStringLiteral("transparent needs /button.png; bmp has no transparency");
    QTest::newRow("png transparent")
        << QByteArray("template=1&transparent=true") << png << QString();
    // One leading hash may be there or not. After it exactly six hexadecimal digits must follow,
    // and here a second hash does.
    QTest::newRow("colour with two hashes")
        << QByteArray("color=%23%23123456") << png
        << QStringLiteral("color \"##123456\" is not a colour written #RRGGBB");
    // The three-digit short form that style sheets know is not taken.
    QTest::newRow("short colour") << QByteArray("color=FFF") << png
                                  << QStringLiteral("color \"FFF\" is not a colour written "
                                                    "#RRGGBB");
    // A leading zero is no fault here either, as with the template's number.
    QTest::newRow("scale") << QByteArray("template=1&scale=016") << png << QString();
    // The number doesn't fit into 32 bits. It must be refused like any other that is too large and
    // not wrap round to a small one.
    QTest::newRow("scale too large")
        << QByteArray("template=1&scale=99999999999") << png
        << QStringLiteral("scale \"99999999999\" is not a whole number from 1 to 16");
    // Neither the first nor the last value wins. A repeated parameter is refused, even though each
    // value alone would be accepted.
    QTest::newRow("repeated") << QByteArray("template=1&text=A&text=B") << png
                              << QStringLiteral("text is given more than once");
    // A misspelt or unsupported name is refused rather than passed over, and the reason lists the
    // names that exist. The format is chosen by the path, so it is none of them.
    QTest::newRow("unknown") << QByteArray("template=1&format=png") << png
                             << QStringLiteral(
                                    "unknown parameter \"format\"; use template, text, color, "
                                    "text-color, scale, transparent, font or download");
    // C3 opens a two-byte character and nothing follows it. The escape itself is well formed, so
    // splitting the query succeeds and the fault is found in the value.
    QTest::newRow("not UTF-8") << QByteArray("template=1&text=%C3") << png
                               << QStringLiteral("text is not UTF-8");
    QTest::newRow("missing template") << QByteArray("text=A") << png
                                      << QStringLiteral("template is missing (or color, for a "
                                                        "bar of that colour)");
    // A slash would make a path of the name, so it is refused here and not replaced.
    QTest::newRow("download with a slash")
        << QByteArray("template=1&download=a/b") << png
        << QStringLiteral("download \"a/b\" is not a file name of 1 to 64 letters, digits, "
                          "'.', '_' and '-' that starts with no '.'");
    QTest::newRow("download hidden") << QByteArray("template=1&download=.x") << png
                                     << QStringLiteral("download \".x\" is not a file name of 1 "
                                                       "to 64 letters, digits, '.', '_' and '-' "
                                                       "that starts with no '.'");
    // The name is quoted with its own quotation mark escaped, so the reader can tell where the
    // value ends.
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
    // The whole sentence is compared, so a change of wording has to be made here as well.
    QCOMPARE(describeFault(std::get<RequestFault>(parsed)), reason);
}

void TestServerRules::cacheStaysWithinItsBytes()
{
    // The loop offers about a million bytes to a cache of 65536, so most entries have to go.
    const qsizetype capacity = 64 * 1024;
    ReplyCache cache(capacity);
    for (int i = 0; i < 1000; ++i)
        cache.insert(QByteArray::number(i), QByteArray(1000, char(i)));
    QVERIFY(cache.bytes() <= capacity);
    // A lower bound as well: a cache that kept nothing would pass the check of its size.
    QVERIFY(cache.entries() > 30);
    // The newest stay, the oldest went; a lookup makes an entry the newest.
    QCOMPARE(cache.find("999").value_or(QByteArray()), QByteArray(1000, char(999)));
    QVERIFY(!cache.find("0"));
    const qsizetype kept = cache.entries();
    // The kept entries are the last ones inserted. If 60 are left they are 940 to 999, and the
    // oldest is 1000 - 60 = 940.
    const QByteArray oldest = QByteArray::number(1000 - kept);
    // This lookup is part of the experiment. It makes the oldest entry the newest, so the next
    // insert must push out its neighbour instead.
    QVERIFY(cache.find(oldest));
    // The entry is as large as those before it, down to a key of three characters, so it pushes
    // out exactly one of them and the number of entries stays the same.
    cache.insert("new", QByteArray(1000, 'n'));
    QVERIFY(cache.find(oldest));
    QVERIFY(!cache.find(QByteArray::number(1000 - kept + 1)));
    // Larger than an eighth of the whole: not kept, and nothing pushed out for it.
    cache.insert("huge", QByteArray(capacity / 4, 'h'));
    QVERIFY(!cache.find("huge"));
    // Still the old number: "new" took one place and freed one, and "huge" changed nothing.
    QCOMPARE(cache.entries(), kept);
}

void TestServerRules::cacheKeepsEachPartsShare()
{
    // Two parts (the PNGs, the BMPs) of 128 KiB, each in four shards of 32 KiB.
    const qsizetype capacity = 256 * 1024;
    // The arguments are the bytes of the whole cache, its parts and the shards in each part.
    // 262144 / 2 / 4 gives the 32768 bytes a shard.
    ReplyCache cache(capacity, 2, 4);
    // Few and small enough that one shard holds them all, however they fall.
    const int kept = 8;
    for (int i = 0; i < kept; ++i)
        cache.insert("png" + QByteArray::number(i), QByteArray(500, char(i)), 0);
    // Taken before the flood, so that the other part's share can be found below by subtraction.
    const qsizetype pngBytes = cache.bytes();
    // Ten times the whole cache of the other part's answers.
    for (int i = 0; i < 2600; ++i) {
        const QByteArray key = "bmp" + QByteArray::number(i);
        // insert() hands the body back, so a caller can go on with the result in the same step.
        QCOMPARE(cache.insert(key, QByteArray(1000, 'b'), 1), QByteArray(1000, 'b'));
        // The newest is kept, in its part.
        QVERIFY(cache.find(key, 1));
        // The key alone doesn't find an entry. The part must match too, so equal keys in two parts
        // stay apart.
        QVERIFY(!cache.find(key, 0));
    }
    // These are the oldest entries of the whole cache by now. They survive only because each part
    // pushes out its own.
    for (int i = 0; i < kept; ++i)
        QCOMPARE(cache.find("png" + QByteArray::number(i), 0).value_or(QByteArray()),
                 QByteArray(500, char(i)));
    // The flood stayed within its half, and used most of it.
    const qsizetype bmpBytes = cache.bytes() - pngBytes;
    // Each of the four shards can stand just short of one more entry. An entry takes a little over
    // 1000 bytes, so 1200 for each shard gives a lower bound of 131072 - 4800 = 126272.
    QVERIFY2(bmpBytes <= capacity / 2 && bmpBytes > capacity / 2 - 4 * 1200,
             qPrintable(QString::number(bmpBytes)));
    // An answer over an eighth of its shard is not kept; one just under it is.
    const qsizetype shard = capacity / 8;
    cache.insert("large", QByteArray(shard / 8 - 200, 'l'), 0);
    QVERIFY(cache.find("large", 0));
    cache.insert("too large", QByteArray(shard / 8, 't'), 0);
    QVERIFY(!cache.find("too large", 0));
}

void TestServerRules::matchesTags()
{
    // The quotation marks are part of the tag, as HTTP writes it, so the header is compared with
    // them included.
    const QByteArray tag = "\"abc\"";
    QVERIFY(tagMatches("\"abc\"", tag));
    // The weak mark is passed over, as HTTP asks for If-None-Match: a weak and a strong tag with
    // the same text match.
    QVERIFY(tagMatches("W/\"abc\"", tag));
    // The header may be a list, with spaces around its entries.
    QVERIFY(tagMatches("\"x\", \"abc\" ", tag));
    QVERIFY(tagMatches("*", tag));
    // Entries are compared whole. A test for the beginning of the tag would wrongly match here.
    QVERIFY(!tagMatches("\"abcd\"", tag));
    QVERIFY(!tagMatches("abc", tag));
    // An absent header arrives as an empty value and must not lead to a 304.
    QVERIFY(!tagMatches("", tag));
}

namespace {

// The first header with exactly this name, capitals included. A header that is missing and one
// that is empty both give an empty array, so callers that need one check for that.
QByteArray headerValue(const Reply &reply, const QByteArray &name)
{
    for (const auto &[key, value] : reply.headers) {
        if (key == name)
            return value;
    }
    return {};
}

DrawingInputs baseDrawingInputs()
{
    // The values are given by position, so they follow the order of the struct's members. The two
    // digests are 64 characters long, as SHA-256 is in hexadecimal, and are told apart by their
    // letter.
    return {"1.0.0", "6.4.2", "Bebas Neue", false, QByteArray(64, 'a'), QByteArray(64, 'b')};
}

// The tag the service gives template 4 with "OK" as `format`, for a program drawing with
// `inputs`: asked with "*", which it answers with the tag and without drawing.
QByteArray serviceTag(const DrawingInputs &inputs, Route route)
{
    // A new service for each call, so no tag can be left over from a service that had other
    // inputs.
    Service service(1 << 20, drawingIdentity(inputs));
    Request request;
    request.route = route;
    request.query = "template=4&text=OK";
    request.ifNoneMatch = "*";
    const Reply reply = service.answer(request);
    // Any other status gives an empty array, which the test checks for. Otherwise two refused
    // requests would compare as equal tags.
    return reply.status == 304 ? headerValue(reply, "ETag") : QByteArray();
}

} // namespace

void TestServerRules::tagsFollowWhatIsDrawn_data()
{
    QTest::addColumn<DrawingInputs>("changed");
    const DrawingInputs base = baseDrawingInputs();
    // Each row starts from a fresh copy of the base and changes it in one way, so a tag that stays
    // the same points at the input that was left out.
    const auto row = [&](const char *name, auto change) {
        DrawingInputs inputs = base;
        change(inputs);
        QTest::newRow(name) << inputs;
    };
    row("program version", [](DrawingInputs &in) { in.programVersion = "1.0.1"; });
    row("Qt version", [](DrawingInputs &in) { in.qtVersion = "6.4.3"; });
    row("an installed LCARS", [](DrawingInputs &in) {
        in.family = "LCARS";
        in.lcars = true;
    });
    // The family keeps its name here, so the flag has to enter the tag by itself and not only
    // through the name.
    row("the LCARS flag alone", [](DrawingInputs &in) { in.lcars = true; });
    // This row changes the last character of one digest and the next row the first of the other,
    // so a tag made from only a piece of a digest would show.
    row("another release of a face", [](DrawingInputs &in) { in.faceTables[63] = 'c'; });
    row("another embedded font", [](DrawingInputs &in) { in.embeddedFontDigest[0] = 'c'; });
    // The same characters, one moved from a field into the one before it.
    row("a field's end moved", [](DrawingInputs &in) {
        in.qtVersion += in.family.front();
        in.family.remove(0, 1);
    });
}

void TestServerRules::tagsFollowWhatIsDrawn()
{
    QFETCH(DrawingInputs, changed);
    // Both picture routes are asked, since each has a tag of its own that must follow the inputs.
    for (const Route route : {Route::ButtonPng, Route::ButtonBmp}) {
        const QByteArray before = serviceTag(baseDrawingInputs(), route);
        QVERIFY(!before.isEmpty());
        // The same inputs give the same tag, so a difference below is the change's.
        QCOMPARE(serviceTag(baseDrawingInputs(), route), before);
        const QByteArray after = serviceTag(changed, route);
        // Checked before the comparison, because an empty result would differ from the old tag and
        // pass for a change.
        QVERIFY(!after.isEmpty());
        QVERIFY2(after != before, before.constData());
    }
}

void TestServerRules::readsTheDrawingInputs()
{
    // The faces' tables and the embedded font's bytes were found (not hashes of nothing), and
    // the family is the face drawn without font=builtin.
    const DrawingInputs inputs = currentDrawingInputs();
    // The hash of no bytes also has 64 characters, so the checks of the length alone wouldn't
    // notice that nothing was read.
    const QByteArray hashOfNothing =
        QCryptographicHash::hash(QByteArray(), QCryptographicHash::Sha256).toHex();
    QCOMPARE(inputs.embeddedFontDigest.size(), 64);
    QVERIFY(inputs.embeddedFontDigest != hashOfNothing);
    QCOMPARE(inputs.faceTables.size(), 64);
    QVERIFY(inputs.faceTables != hashOfNothing);
    // The family is held as UTF-8 bytes and is decoded before it is compared with the font's name.
    QCOMPARE(QString::fromUtf8(inputs.family), buttonFace().font.family());
    QCOMPARE(inputs.lcars, buttonFace().isLcars);
}

void TestServerRules::fillsThePageForTheState_data()
{
    QTest::addColumn<QByteArray>("query");
    // What the slots must become, in the order below. An ampersand between two parameters reads
    // &amp; because the URLs stand in HTML attributes.
    QTest::addColumn<QByteArray>("filled");
    // checked-3 | checked-11 | text | preview-src | bmp-href | bar-checked | scale |
    // the fields' messages | composed
    QTest::newRow("no query: the defaults")
        << QByteArray()
        << QByteArray("| checked|ABCDE| src=\"button.png?template=11&amp;text=ABCDE\"|"
                      " href=\"button.bmp?template=11&amp;text=ABCDE&amp;download="
                      "button-11-ABCDE.bmp\" download=\"button-11-ABCDE.bmp\"||1||true");
    // The default text belongs to a visit without a query. Once there is one, a missing text means
    // an empty one, and the file name loses that piece: button-3.bmp.
    QTest::newRow("a template alone has no text")
        << QByteArray("template=3")
        << QByteArray(" checked||| src=\"button.png?template=3\"|"
                      " href=\"button.bmp?template=3&amp;download=button-3.bmp\""
                      " download=\"button-3.bmp\"||1||true");
    // This action puts the text back to ABCDE and keeps the chosen template, so GO is dropped
    // while 3 stays.
    QTest::newRow("デフォルト")
        << QByteArray("template=3&text=GO&action=default")
        << QByteArray(" checked||ABCDE| src=\"button.png?template=3&amp;text=ABCDE\"|"
                      " href=\"button.bmp?template=3&amp;text=ABCDE&amp;download="
                      "button-3-ABCDE.bmp\" download=\"button-3-ABCDE.bmp\"||1||true");
    // A browser sends the value of a colour input whether or not the user meant it, so only bar=1
    // says that the colour counts.
    QTest::newRow("a form's colour without bar=1 is not chosen")
        << QByteArray("template=3&text=GO&color=%23336699")
        << QByteArray(" checked||GO| src=\"button.png?template=3&amp;text=GO\"|"
                      " href=\"button.bmp?template=3&amp;text=GO&amp;download=button-3-GO.bmp\""
                      " download=\"button-3-GO.bmp\"||1||true");
    // The links carry the colour in place of the template, yet template 3 stays checked in the
    // form, so the choice isn't lost. The scale goes into the download link alone; the preview is
    // asked for at its normal size.
    QTest::newRow("bar colour and scale")
        << QByteArray("template=3&text=GO&bar=1&color=%23336699&scale=4")
        << QByteArray(" checked||GO| src=\"button.png?color=336699&amp;text=GO\"|"
                      " href=\"button.bmp?color=336699&amp;text=GO&amp;scale=4&amp;download="
                      "button-336699-GO.bmp\" download=\"button-336699-GO.bmp\"| checked|4||true");
    // 16 is the largest scale that is taken; the row for 17 further down has the other side.
    QTest::newRow("scale 16 on both sides of the limit")
        << QByteArray("template=3&text=GO&scale=16")
        << QByteArray(" checked||GO| src=\"button.png?template=3&amp;text=GO\"|"
                      " href=\"button.bmp?template=3&amp;text=GO&amp;scale=16&amp;download="
                      "button-3-GO.bmp\" download=\"button-3-GO.bmp\"||16||true");
    // One bad field: the others kept, it shown as given and why, nothing composed.
    QTest::newRow("six characters")
        << QByteArray("template=3&text=ABCDEF")
        << QByteArray(" checked||ABCDEF|| aria-disabled=\"true\"||1|文字は 5 文字までです "
                      "(&quot;ABCDEF&quot; は 6 "
                      "文字)。|false");
    // No radio button has this value, so none is checked. As with each refusal, the preview loses
    // its src and the link gets aria-disabled in place of an address.
    QTest::newRow("no such template")
        << QByteArray("template=99&text=GO")
        << QByteArray("||GO|| aria-disabled=\"true\"||1|背景の番号 &quot;99&quot; は 0 から 11 "
                      "の数ではありません。|false");
    // splitQuery() refuses a whole query for such an escape, but the page must keep the other
    // fields. Template 3 stays checked, and the text box shows the three characters as they were
    // given.
    QTest::newRow("broken escape") << QByteArray("template=3&text=%ZZ")
                                   << QByteArray(" checked||%ZZ|| aria-disabled=\"true\"||1|文字 "
                                                 "&quot;%ZZ&quot; には、16 進数 2 桁の続かない "
                                                 "&#39;%&#39; があります。|false");
    // The box gets the tab itself, so the user's text is unchanged, while the message spells it as
    // a backslash and a t.
    QTest::newRow("tab") << QByteArray("template=3&text=A%09B")
                         << QByteArray(" checked||A\tB|| aria-disabled=\"true\"||1|文字 "
                                       "&quot;A\\tB&quot; には制御文字 (タブ、改行など) "
                                       "があります。使えません。|false");
    // EF BF BD is the UTF-8 form of U+FFFD, the replacement character. The box can't show a lone
    // C3, as the page must stay valid UTF-8.
    QTest::newRow("not UTF-8") << QByteArray("template=3&text=%C3")
                               << QByteArray(
                                      " checked||\xEF\xBF\xBD|| aria-disabled=\"true\"||1|文字が "
                                      "UTF-8 で書かれていません。|false");
    // As a floating-point number this would be 10 and within the range. Only plain digits are a
    // scale.
    QTest::newRow("scale 1e1") << QByteArray("template=3&text=GO&scale=1e1")
                               << QByteArray(" checked||GO|| aria-disabled=\"true\"||1e1|倍率 "
                                             "&quot;1e1&quot; は 1 から 16 の整数ではありません。"
                                             "|false");
    // What the user gave is filled in once: a slot's name in it stays as it is.
    QTest::newRow("scale written as a slot")
        << QByteArray("template=3&text=GO&scale=%7B%7Bcomposed%7D%7D")
        << QByteArray(" checked||GO|| aria-disabled=\"true\"||{{composed}}|倍率 "
                      "&quot;{{composed}}&quot; は 1 から 16 の整数ではありません。|false");
    // One past the limit. The box keeps the 17, so the user can correct the value that was sent.
    QTest::newRow("scale 17") << QByteArray("template=3&text=GO&scale=17")
                              << QByteArray(" checked||GO|| aria-disabled=\"true\"||17|倍率 "
                                            "&quot;17&quot; は 1 から 16 の整数ではありません。"
                                            "|false");
    QTest::newRow("scale 0") << QByteArray("template=3&text=GO&scale=0")
                             << QByteArray(" checked||GO|| aria-disabled=\"true\"||0|倍率 "
                                           "&quot;0&quot; は 1 から 16 の整数ではありません。"
                                           "|false");
    // With bar=1 the colour counts, so a bad one is a fault. The box stays checked, as the user
    // left it.
    QTest::newRow("bad bar colour")
        << QByteArray("template=3&text=GO&bar=1&color=zzz")
        << QByteArray(" checked||GO|| aria-disabled=\"true\"| checked|1|バーの色 &quot;zzz&quot; "
                      "は #RRGGBB の形の色では"
                      "ありません。|false");
    // The same bad value without bar=1 must not stop the drawing, since it isn't used.
    QTest::newRow("a bad colour not chosen is no fault")
        << QByteArray("template=3&text=GO&color=zzz")
        << QByteArray(" checked||GO| src=\"button.png?template=3&amp;text=GO\"|"
                      " href=\"button.bmp?template=3&amp;text=GO&amp;download=button-3-GO.bmp\""
                      " download=\"button-3-GO.bmp\"||1||true");
    // The form's message knows only the value 1, while the reason for a picture's URL lists 1,
    // true, 0 and false.
    QTest::newRow("transparent 2")
        << QByteArray("template=3&text=GO&transparent=2")
        << QByteArray(" checked||GO|| aria-disabled=\"true\"||1|角を透明にするの値 &quot;2&quot; "
                      "は 1 ではありません。"
                      "|false");
    // Reading goes on after the first fault, so the user sees both at once. The messages follow
    // the order of their slots and not that of the query.
    QTest::newRow("two bad fields, two messages")
        << QByteArray("template=x&text=ABCDEF")
        << QByteArray("||ABCDEF|| aria-disabled=\"true\"||1|背景の番号 &quot;x&quot; は 0 から 11 "
                      "の数ではありません。"
                      "文字は 5 文字までです (&quot;ABCDEF&quot; は 6 文字)。|false");
}

void TestServerRules::fillsThePageForTheState()
{
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, filled);
    // Bars separate the slots, except between the messages, which run together here. An expected
    // value therefore holds all messages of a query in a single piece.
    const QByteArray page = "{{checked-3}}|{{checked-11}}|{{text}}|{{preview-src}}|{{bmp-href}}|"
                            "{{bar-checked}}|{{scale}}|{{template-message}}{{text-message}}"
                            "{{color-message}}{{text-color-message}}{{scale-message}}"
                            "{{transparent-message}}|{{composed}}";
    QCOMPARE(corvane::server::editorPage(page, query), filled);
}

// Every slot that holds what a user gave, alone on the page: each row fails when its slot's
// escape (HTML, percent-encoding, Markdown, or the snippet's own) is left out.
void TestServerRules::escapesWhatTheUserGave_data()
{
    QTest::addColumn<QByteArray>("query");
    // A page made of a single slot, so nothing else can hide what its escape does.
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("filled");

    // The text is a quotation mark, '>' and <b>, five characters and so still within the limit.
    // Unescaped, it would end the box's value and open an element.
    QTest::newRow("text box") << QByteArray("template=3&text=%22%3E%3Cb%3E")
                              << QByteArray("{{text}}") << QByteArray("&quot;&gt;&lt;b&gt;");
    // The apostrophe is escaped as well, so the value also holds in an attribute written with
    // single quotes.
    QTest::newRow("text box, quote and ampersand")
        << QByteArray("template=3&text=%27%26") << QByteArray("{{text}}")
        << QByteArray("&#39;&amp;");
    // The template's colour name comes from the program and the text in the brackets from the
    // user; the escaping has to reach the latter.
    QTest::newRow("preview alt") << QByteArray("template=3&text=%3Ci%3E")
                                 << QByteArray("{{preview-alt}}")
                                 << QByteArray("出来上がり: 明るい琥珀色「&lt;i&gt;」");
    QTest::newRow("title") << QByteArray("template=3&text=%3C%2Ft") << QByteArray("{{title}}")
                           << QByteArray("明るい琥珀色「&lt;/t」 - Corvane Button Editor");
    // Two layers in a fixed order: the text is percent-encoded first, and then the whole URL is
    // escaped for HTML. A bare '&' in the text would start a new parameter and a bare '#' would
    // end the query.
    QTest::newRow("preview src") << QByteArray("template=3&text=%22%26%3C%23")
                                 << QByteArray("{{preview-src}}")
                                 << QByteArray(
                                        " src=\"button.png?template=3&amp;text=%22%26%3C%23\"");
    // The link keeps the text a&b= in full, but the file name takes only characters that a
    // download name allows, which leaves "ab".
    QTest::newRow("BMP link") << QByteArray("template=3&text=a%26b%3D")
                              << QByteArray("{{bmp-href}}")
                              << QByteArray(
                                     " href=\"button.bmp?template=3&amp;text=a%26b%3D&amp;"
                                     "download=button-3-ab.bmp\" download=\"button-3-ab.bmp\"");
    // The slash, the quotation mark and the dot are left out of the name, so it ends as "x". The
    // PNG link also carries the transparency, which the BMP route would refuse.
    QTest::newRow("PNG link, a name made safe")
        << QByteArray("template=3&text=%2F%22.x&transparent=1") << QByteArray("{{png-href}}")
        << QByteArray(" href=\"button.png?template=3&amp;text=%2F%22.x&amp;transparent=1&amp;"
                      "download=button-3-x.png\" download=\"button-3-x.png\"");
    // The bare query for use inside another URL's attribute. The equals sign in the text is
    // encoded, as it would otherwise read as a separator.
    QTest::newRow("page query") << QByteArray("template=3&text=%26%3D%23")
                                << QByteArray("{{page-query}}")
                                << QByteArray("template=3&amp;text=%26%3D%23");
    // The HTML snippet is HTML inside HTML: its alt is escaped, then the whole again.
    QTest::newRow("HTML snippet's alt")
        << QByteArray("template=3&text=%22%3E%3Cb%3E") << QByteArray("{{embed-html}}")
        << QByteArray("&lt;img src=&quot;button.png?template=3&amp;amp;text=%22%3E%3Cb%3E&quot; "
                      "width=&quot;69&quot; height=&quot;23&quot; alt=&quot;&amp;quot;&amp;gt;"
                      "&amp;lt;b&amp;gt;&quot;&gt;");
    // The apostrophe is &#39; in the snippet, and its ampersand is then escaped for the page,
    // which gives &amp;#39;. The separator in the snippet's URL passes the same two steps and ends
    // as &amp;amp;.
    QTest::newRow("HTML snippet's alt, apostrophe")
        << QByteArray("template=3&text=%27") << QByteArray("{{embed-html}}")
        << QByteArray("&lt;img src=&quot;button.png?template=3&amp;amp;text=%27&quot; "
                      "width=&quot;69&quot; height=&quot;23&quot; alt=&quot;&amp;#39;&quot;&gt;");
    // A closing parenthesis would end the link's address too early, so it is %29 in the URL, while
    // the label takes a backslash.
    QTest::newRow("Markdown, a parenthesis")
        << QByteArray("template=3&text=a)b") << QByteArray("{{embed-markdown}}")
        << QByteArray("![a\\)b](button.png?template=3&amp;text=a%29b)");
    // A bracket could end the label and begin an address of its own, so both brackets and the
    // parenthesis get a backslash each.
    QTest::newRow("Markdown, brackets and an opening parenthesis")
        << QByteArray("template=3&text=%5Bx%5D(") << QByteArray("{{embed-markdown}}")
        << QByteArray("![\\[x\\]\\(](button.png?template=3&amp;text=%5Bx%5D%28)");
    // The user typed the four characters "&lt;", which Markdown would show as "<". The backslash
    // keeps them as typed, and the page then escapes the ampersand after it.
    QTest::newRow("Markdown, an entity and marks")
        << QByteArray("template=3&text=%26lt%3B") << QByteArray("{{embed-markdown}}")
        << QByteArray("![\\&amp;lt;](button.png?template=3&amp;text=%26lt%3B)");
    // The five characters are '*', '_', a backslash, a space and a backtick. The label escapes all
    // but the space. In the URL the underscore is an unreserved character and stays, and the space
    // is %20.
    QTest::newRow("Markdown, emphasis, backslash, space")
        << QByteArray("template=3&text=*_%5C+%60") << QByteArray("{{embed-markdown}}")
        << QByteArray("![\\*\\_\\\\ \\`](button.png?template=3&amp;text=%2A_%5C%20%60)");
    // Markdown passes HTML through, so '<' and '>' need a backslash for Markdown as well as their
    // entity for the page around it.
    QTest::newRow("Markdown, markup")
        << QByteArray("template=3&text=%3Cb%3E!") << QByteArray("{{embed-markdown}}")
        << QByteArray("![\\&lt;b\\&gt;\\!](button.png?template=3&amp;"
                      "text=%3Cb%3E%21)");
    // A refused text is quoted in its message, so it must be escaped there too. The count of 6 is
    // that of the text as typed, not of the longer escaped form.
    QTest::newRow("a field's message")
        << QByteArray("template=3&text=%3Cb%3E%26xx") << QByteArray("{{text-message}}")
        << QByteArray("文字は 5 文字までです (&quot;&lt;b&gt;&amp;xx&quot; は 6 文字)。");
    // The message quotes the value in two steps: its quotation mark first gets a backslash, and
    // then the whole becomes HTML.
    QTest::newRow("the template's message")
        << QByteArray("template=%22%3E%3Cb%3E") << QByteArray("{{template-message}}")
        << QByteArray(
               "背景の番号 &quot;\\&quot;&gt;&lt;b&gt;&quot; は 0 から 11 の数ではありません。");
    // No radio button can stand for a refused value, so a hidden field holds it for the next time
    // the form is sent. This is the value itself, without the message's backslash.
    QTest::newRow("a refused template kept in the form")
        << QByteArray("template=%22%3E%3Cb%3E&text=GO") << QByteArray("{{template-given}}")
        << QByteArray("<input id=\"template-given\" type=\"hidden\" name=\"template\" "
                      "value=\"&quot;&gt;&lt;b&gt;\">");
    // The checked radio button already sends template 3. A hidden field beside it would send the
    // name twice.
    QTest::newRow("a good template is not kept twice")
        << QByteArray("template=3&text=GO") << QByteArray("{{template-given}}") << QByteArray();
    // The box shows what was sent even if it is no number, so this slot can hold any characters at
    // all.
    QTest::newRow("scale as given") << QByteArray("template=3&scale=%22%3E%3Cb%3E")
                                    << QByteArray("{{scale}}") << QByteArray("&quot;&gt;&lt;b&gt;");
}

void TestServerRules::escapesWhatTheUserGave()
{
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, filled);
    QCOMPARE(corvane::server::editorPage(page, query), filled);
}

void TestServerRules::namesTheChosenColours_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("filled"); // preview-alt | title | embed-html's alt
    // The colour's name comes first and the text follows in brackets. The picture's own alt has
    // the text alone, since that is what the button says.
    QTest::newRow("the template's colour")
        << QByteArray("template=3&text=GO")
        << QByteArray("出来上がり: 明るい琥珀色「GO」|明るい琥珀色「GO」 - Corvane Button "
                      "Editor|alt=&quot;GO&quot;");
    QTest::newRow("a bar colour")
        << QByteArray("template=3&text=GO&bar=1&color=%23336699")
        << QByteArray("出来上がり: 指定色 #336699「GO」|指定色 #336699「GO」 - Corvane Button "
                      "Editor|alt=&quot;GO&quot;");
    // Without a text there is nothing to read out, so the alt falls back to the colour's name
    // instead of staying empty.
    QTest::newRow("a bar colour without text")
        << QByteArray("template=3&text=&bar=1&color=%23336699")
        << QByteArray("出来上がり: 指定色 #336699|指定色 #336699 - Corvane Button Editor|"
                      "alt=&quot;指定色 #336699&quot;");
    // ink=1 turns on the text colour in the way that bar=1 turns on the bar's. The colour is shown
    // in capitals although the query has small letters.
    QTest::newRow("both colours")
        << QByteArray("template=3&text=GO&bar=1&color=%23336699&ink=1&text-color=%23ffffff")
        << QByteArray("出来上がり: 指定色 #336699、文字色 #FFFFFF「GO」|指定色 #336699、文字色 "
                      "#FFFFFF「GO」 - Corvane Button Editor|alt=&quot;GO&quot;");
    // The fallback for the alt is the bar's name only. The text colour is left out of it, though
    // the title has it.
    QTest::newRow("a text colour only")
        << QByteArray("template=0&text=&ink=1&text-color=%23FFFFFF")
        << QByteArray("出来上がり: くすんだ紫、文字色 #FFFFFF|くすんだ紫、文字色 #FFFFFF - "
                      "Corvane Button Editor|alt=&quot;くすんだ紫&quot;");
}

void TestServerRules::namesTheChosenColours()
{
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, filled);
    QByteArray page =
        corvane::server::editorPage("{{preview-alt}}|{{title}}|{{embed-html}}", query);
    // Of the snippet, its alt alone.
    const qsizetype alt = page.indexOf("alt=");
    QVERIFY(alt > 0);
    // Keeps everything up to the last bar and puts the alt straight after it. The final 4
    // characters are the "&gt;" that closes the image tag. "A|B|&lt;img ...
    // alt=&quot;GO&quot;&gt;" becomes "A|B|alt=&quot;GO&quot;".
    page = page.first(page.lastIndexOf('|') + 1) + page.sliced(alt).chopped(4);
    QCOMPARE(page, filled);
}

void TestServerRules::readsAcceptEncoding_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<bool>("gzip");
    // A client that says nothing gets the plain bytes.
    QTest::newRow("none") << QByteArray() << false;
    QTest::newRow("browser") << QByteArray("gzip, deflate, br, zstd") << true;
    QTest::newRow("identity") << QByteArray("identity") << false;
    // The name is compared without regard to capitals, and spaces around it and before the
    // semicolon don't matter.
    QTest::newRow("case and spaces") << QByteArray("  GZip ;q=0.5") << true;
    // A quality of zero means that the client refuses this encoding, so finding the name isn't
    // enough.
    QTest::newRow("refused") << QByteArray("gzip;q=0, deflate") << false;
    // Zero with decimals is still zero. The next row has 0.001, the smallest quality above it,
    // which accepts.
    QTest::newRow("refused with decimals") << QByteArray("gzip; q=0.000") << false;
    QTest::newRow("least quality") << QByteArray("gzip;q=0.001") << true;
    // The star stands for each encoding that isn't named, gzip included, and can be refused in the
    // same way.
    QTest::newRow("any") << QByteArray("*") << true;
    QTest::newRow("any refused") << QByteArray("*;q=0") << false;
    // Names are compared whole, so a longer one that starts with gzip doesn't count.
    QTest::newRow("a longer name") << QByteArray("gzipx") << false;
    // An old name that HTTP treats as the same encoding.
    QTest::newRow("x-gzip") << QByteArray("x-gzip") << true;
}

void TestServerRules::readsAcceptEncoding()
{
    QFETCH(QByteArray, header);
    QFETCH(bool, gzip);
    QCOMPARE(acceptsGzip(header), gzip);
}

namespace {

QByteArray gunzipped(const QByteArray &data)
{
    z_stream stream{};
    // 15 is the largest window, and adding 16 tells zlib to take a gzip header and nothing else. A
    // bare zlib stream would fail.
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        return {};
    // The stream is unpacked in one call, so the result must fit into this 1 MiB; a longer one
    // counts as not whole.
    QByteArray out(1 << 20, Qt::Uninitialized);
    // next_in may be declared without const, hence the cast. zlib only reads from it.
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = inflate(&stream, Z_FINISH);
    out.truncate(qsizetype(stream.total_out));
    // Bytes left over after the end of the stream count as a failure too, since a body must be one
    // gzip stream and nothing more.
    const bool whole = result == Z_STREAM_END && stream.avail_in == 0;
    // Frees what zlib allocated. The number of bytes written has been taken from the stream
    // before.
    inflateEnd(&stream);
    return whole ? out : QByteArray("(not a whole gzip stream)");
}

// A resource that can't be opened gives an empty array, which the check for more than 1000 bytes
// in the test then catches.
QByteArray resource(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

namespace {

// An IPv4 or IPv6 address as the library hands a client's over.
sockaddr_storage socketAddress(const QByteArray &text)
{
    // Zeroed first, so the port and the other members are the same in each address. Both pointers
    // below look at this one storage.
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

void TestServerRules::servesThePageFiles_data()
{
    QTest::addColumn<int>("route");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("source"); // the bytes the route serves
    QTest::newRow("style sheet") << int(Route::Stylesheet) << QByteArray("text/css; charset=utf-8")
                                 << QStringLiteral(":/corvane-server/editor.css");
    QTest::newRow("script") << int(Route::Script) << QByteArray("text/javascript; charset=utf-8")
                            << QStringLiteral(":/corvane-server/editor.js");
    // Read from the icon file itself and not from a resource, which shows that the service's copy
    // is the same icon.
    QTest::newRow("favicon: the program icon")
        << int(Route::Favicon) << QByteArray("image/x-icon") << QStringLiteral(CORVANE_ICON_ICO);
    // An empty source marks the route whose body isn't a file as it stands but the page filled in
    // for the query.
    QTest::newRow("page") << int(Route::Index) << QByteArray("text/html; charset=utf-8")
                          << QString();
}

void TestServerRules::servesThePageFiles()
{
    QFETCH(int, route);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, source);
    Service service(1 << 20);
    Request request;
    request.route = Route(route);
    request.query = "template=3&text=GO";
    // The page is filled here with the same query as the request's, so the test covers the way the
    // query takes through the service.
    const QByteArray expected =
        source.isEmpty()
            ? editorPage(resource(QStringLiteral(":/corvane-server/index.html")), request.query)
            : resource(source);
    // Guards the comparisons below: if a resource were missing, an empty body could equal an empty
    // expectation.
    QVERIFY(expected.size() > 1000);

    const Reply plain = service.answer(request);
    QCOMPARE(plain.status, 200);
    QCOMPARE(plain.contentType, contentType);
    QCOMPARE(plain.body, expected);
    const QByteArray tag = headerValue(plain, "ETag");
    // The tag is 32 small hexadecimal digits within quotation marks, which belong to it in the
    // header.
    QVERIFY2(QRegularExpression(QStringLiteral("^\"[0-9a-f]{32}\"$"))
                 .match(QString::fromLatin1(tag))
                 .hasMatch(),
             tag.constData());
    // no-cache lets a browser keep the file but makes it ask each time, and the tag then answers
    // that question without a body.
    QCOMPARE(headerValue(plain, "Cache-Control"), QByteArray("no-cache"));
    // Sent with the plain reply too, so a shared cache doesn't hand it to clients that send
    // another Accept-Encoding.
    QCOMPARE(headerValue(plain, "Vary"), QByteArray("Accept-Encoding"));
    QCOMPARE(headerValue(plain, "Content-Encoding"), QByteArray());

    // The same tag again: 304 without a body.
    request.ifNoneMatch = tag;
    const Reply unchanged = service.answer(request);
    QCOMPARE(unchanged.status, 304);
    QVERIFY(unchanged.body.isEmpty());
    // The 304 repeats the tag, so the client knows which of its copies is still good.
    QCOMPARE(headerValue(unchanged, "ETag"), tag);
    request.ifNoneMatch = "\"0123\"";
    QCOMPARE(service.answer(request).status, 200);

    // Compressed for a client that takes it, under a tag of its own.
    request.ifNoneMatch = {};
    request.acceptEncoding = "gzip, deflate";
    const Reply compressed = service.answer(request);
    QCOMPARE(compressed.status, 200);
    QCOMPARE(headerValue(compressed, "Content-Encoding"), QByteArray("gzip"));
    QVERIFY(compressed.body.size() < expected.size());
    QCOMPARE(gunzipped(compressed.body), expected);
    const QByteArray compressedTag = headerValue(compressed, "ETag");
    // The tag stands for the exact bytes sent, and the compressed ones are others, so the two
    // replies can't share it.
    QVERIFY(compressedTag != tag && !compressedTag.isEmpty());
    request.ifNoneMatch = compressedTag;
    QCOMPARE(service.answer(request).status, 304);
    request.ifNoneMatch = tag; // the other representation's tag
    // The request still accepts gzip, so the plain file's tag must not match. A 304 here would
    // confirm a copy that this reply isn't.
    QCOMPARE(service.answer(request).status, 200);
}

void TestServerRules::countsClientsPerAddress_data()
{
    QTest::addColumn<QByteArrayList>("open"); // two connections, the limit per client
    QTest::addColumn<QByteArray>("next");
    QTest::addColumn<bool>("admitted");

    // Both addresses begin with the 64 bits 2001:db8:1:2 and differ only behind them, so together
    // they fill one client's two places.
    const QByteArrayList sameV6Net{"2001:db8:1:2::1", "2001:db8:1:2:ffff:ffff:ffff:fffe"};
    QTest::newRow("same /64, a third address")
        << sameV6Net << QByteArray("2001:db8:1:2::3") << false;
    QTest::newRow("the next /64") << sameV6Net << QByteArray("2001:db8:1:3::1") << true;
    // The lower neighbour, with high bits set behind the prefix. Together with the row before it
    // this pins the boundary from both sides.
    QTest::newRow("the /64 before") << sameV6Net << QByteArray("2001:db8:1:1:ffff::1") << true;
    // The second address is the IPv6 spelling of the first, as a socket open to both kinds reports
    // it. A client must not get more places by coming in both ways.
    const QByteArrayList twoV4{"192.0.2.1", "::ffff:192.0.2.1"};
    QTest::newRow("IPv4, plain and mapped, is one client")
        << twoV4 << QByteArray("192.0.2.1") << false;
    QTest::newRow("IPv4 mapped, another address")
        << twoV4 << QByteArray("::ffff:192.0.2.2") << true;
    QTest::newRow("IPv4 neighbours are other clients")
        << QByteArrayList{"192.0.2.1", "192.0.2.1"} << QByteArray("192.0.2.2") << true;
    // All mapped addresses begin with 64 zero bits, so the rule for IPv6 would make a single
    // client of the whole of IPv4.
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
    // The 2 is the limit for each client that the rows fill. The metrics are declared before the
    // guard and are therefore destroyed after it.
    ConnectionGuard guard(metrics, 100, 2, std::chrono::seconds(3600));
    QList<GuardedConnection *> opened;
    for (const QByteArray &address : open) {
        const sockaddr_storage storage = socketAddress(address);
        const auto *client = reinterpret_cast<const sockaddr *>(&storage);
        // admit() decides and opened() registers, in this order for each connection. Both of a
        // row's connections must get in before the third is tried.
        QVERIFY(guard.admit(client));
        // The test opens no socket, so -1 is passed and the address alone says who the client is.
        opened << guard.opened(-1, client);
    }
    const sockaddr_storage storage = socketAddress(next);
    QCOMPARE(guard.admit(reinterpret_cast<const sockaddr *>(&storage)), admitted);
    // A connection closed makes room again.
    guard.closed(opened.takeLast());
    // Holds for each row. A client that had filled its two places has one again, and a different
    // client had none taken.
    QVERIFY(guard.admit(reinterpret_cast<const sockaddr *>(&storage)));
    // takeLast() removed the connection closed above, so each one is closed exactly once.
    for (GuardedConnection *connection : opened)
        guard.closed(connection);
}

void TestServerRules::takesEachLimitAndNothingPast_data()
{
    // Every parameter's limits, each side. Taken: the canonical query and the attachment's
    // name it gives (after '|'); refused: the whole reason.
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QString>("result");
    // As long as a name may be. One more letter is added to it further down for the far side of
    // the limit.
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

    // Nothing follows the bar because no download name was given.
    QTest::newRow("template 0") << QByteArray("template=0") << QStringLiteral("template=0|");
    QTest::newRow("template 11") << QByteArray("template=11") << QStringLiteral("template=11|");
    QTest::newRow("template 12") << QByteArray("template=12") << templateReason("12");
    QTest::newRow("template -1") << QByteArray("template=-1") << templateReason("-1");
    // A template that is given but empty is a bad number, with another reason than for one that is
    // missing altogether.
    QTest::newRow("template empty") << QByteArray("template=") << templateReason("");

    QTest::newRow("text of 5") << QByteArray("template=1&text=ABCDE")
                               << QStringLiteral("template=1&text=ABCDE|");
    QTest::newRow("text of 6") << QByteArray("template=1&text=ABCDEF")
                               << QStringLiteral("text \"ABCDEF\" has 6 characters; a button "
                                                 "takes at most 5");
    // Spaces are characters like others: they aren't trimmed, and five of them are a text and not
    // an empty one.
    QTest::newRow("text of 5 spaces") << QByteArray("template=1&text=+++++")
                                      << QStringLiteral("template=1&text=%20%20%20%20%20|");

    // 1 is taken but is the default, so it leaves no trace in the canonical query; 2 is the first
    // scale that shows.
    QTest::newRow("scale 1") << QByteArray("template=1&scale=1") << QStringLiteral("template=1|");
    QTest::newRow("scale 2") << QByteArray("template=1&scale=2")
                             << QStringLiteral("template=1&scale=2|");
    QTest::newRow("scale 16") << QByteArray("template=1&scale=16")
                              << QStringLiteral("template=1&scale=16|");
    QTest::newRow("scale 0") << QByteArray("template=1&scale=0") << scaleReason("0");
    QTest::newRow("scale 17") << QByteArray("template=1&scale=17") << scaleReason("17");

    // The leading zeros belong to a colour and stay, unlike those of a number.
    QTest::newRow("colour of 6 digits")
        << QByteArray("color=00000a") << QStringLiteral("color=00000A|");
    QTest::newRow("colour FFFFFF") << QByteArray("color=%23FFFFFF&text-color=FFFFFF")
                                   << QStringLiteral("color=FFFFFF&text-color=FFFFFF|");
    // Five digits here and seven in the next row, so the length is held from both sides.
    QTest::newRow("colour of 5 digits") << QByteArray("color=00000")
                                        << QStringLiteral("color \"00000\" is not a colour written "
                                                          "#RRGGBB");
    QTest::newRow("colour of 7 digits") << QByteArray("color=0000000")
                                        << QStringLiteral("color \"0000000\" is not a colour "
                                                          "written #RRGGBB");
    // The hash doesn't count as a digit: seven follow it. The reason names text-color, so the user
    // can tell which of the two colours is meant.
    QTest::newRow("text colour of 7 digits")
        << QByteArray("template=1&text-color=%231234567")
        << QStringLiteral("text-color \"#1234567\" is not a colour written #RRGGBB");

    // Both spellings of yes are written as 1 in the canonical query.
    QTest::newRow("transparent true")
        << QByteArray("template=1&transparent=true") << QStringLiteral("template=1&transparent=1|");
    // A value that says no is accepted and then left out, as it is the default.
    QTest::newRow("transparent 0")
        << QByteArray("template=1&transparent=0") << QStringLiteral("template=1|");
    // The words are taken in small letters only.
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

    // The limit is for the name as given. The ending that is added afterwards isn't counted, so
    // the result has 68 characters.
    QTest::newRow("download of 64")
        << QByteArray("template=1&download=" + name64.toLatin1())
        << QStringLiteral("template=1|") + name64 + QStringLiteral(".png");
    // 60 letters and the ending make 64, just within the limit. The ending is recognised in
    // capitals, so it is kept as written and no second one is added.
    QTest::newRow("download of 64 with .png")
        << QByteArray("template=1&download=" + QByteArray(60, 'n') + ".PNG")
        << QStringLiteral("template=1|") + QString(60, u'n') + QStringLiteral(".PNG");
    // A long value is quoted by its first 32 characters along with its full length, which keeps
    // the reason short.
    QTest::newRow("download of 65")
        << QByteArray("template=1&download=" + name64.toLatin1() + "n")
        << QStringLiteral("download \"%1\" (cut to its first 32 of 65 characters) is not a file "
                          "name of 1 to 64 letters, digits, '.', '_' and '-' that starts with no "
                          "'.'")
               .arg(QString(32, u'n'));
    QTest::newRow("download of 1")
        << QByteArray("template=1&download=a") << QStringLiteral("template=1|a.png");
    // An empty name is refused, while leaving the parameter out is no fault and gives no name.
    QTest::newRow("download empty") << QByteArray("template=1&download=") << downloadReason({});
    // One value with each kind of character that is allowed. The dot is fine here because it
    // doesn't come first.
    QTest::newRow("download of every kind")
        << QByteArray("template=1&download=aZ09._-x") << QStringLiteral("template=1|aZ09._-x.png");
    QTest::newRow("download with a space")
        << QByteArray("template=1&download=a+b") << downloadReason(QStringLiteral("a b"));
    // C3 A9 is a letter, but the rule means ASCII letters only.
    QTest::newRow("download not ASCII")
        << QByteArray("template=1&download=%C3%A9") << downloadReason(QStringLiteral("\u00e9"));
}

void TestServerRules::takesEachLimitAndNothingPast()
{
    QFETCH(QByteArray, query);
    QFETCH(QString, result);
    const ParsedButtonRequest parsed = parseButtonRequest(ImageFormat::Png, query);
    // The column holds a reason or an accepted result, and the parser's answer picks which to
    // build. A query that falls on the wrong side fails the comparison and shows both texts.
    if (const auto *fault = std::get_if<RequestFault>(&parsed)) {
        QCOMPARE(describeFault(*fault), result);
        return;
    }
    const ButtonRequest &button = std::get<ButtonRequest>(parsed);
    // The canonical query has only ASCII characters, since all others are percent-encoded, so
    // reading it as Latin-1 loses nothing.
    QCOMPARE(QString::fromLatin1(canonicalQuery(button)) + u'|' + button.downloadName, result);
}

// The service draws with the button font, which needs a GUI application (offscreen).
QTEST_MAIN(TestServerRules)
#include "tst_serverrules.moc"
