// The pure pieces of the server link: the address check, the greeting answer and its
// collection from pieces, the server paths, and the name lines of a list.

#include "waited_requests.h"

#include "server/change_watch.h"
#include "server/ip_address.h"
#include "server/schedule_download.h"
#include "server/server_answer.h"
#include "server/server_link.h"
#include "server/server_paths.h"
#include "server/server_time.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <algorithm>

namespace {

// A server that answers a connection with "conec" and then an endless stream of bytes with no
// "$", written as fast as the peer takes them.
class FloodingServer final {
public:
    // The stream feeds itself. Writing "conec" leads to the first bytesWritten, and each such
    // signal adds a chunk when less than one is still queued, so the queue stays below two chunks
    // however slowly the peer reads. Without that first write nothing would start. Once the peer
    // stops reading, the signals stop too, and so does the count in written_.
    FloodingServer()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket *socket = server_.nextPendingConnection()) {
                socket->write("conec");
                QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket](qint64 bytes) {
                    written_ += bytes;
                    if (socket->bytesToWrite() < kChunk)
                        socket->write(QByteArray(kChunk, 'x'));
                });
            }
        });
    }
    QString port() const { return QString::number(server_.serverPort()); }
    // Bytes passed on to the system so far, the five of "conec" included. Those still queued in
    // the socket are not counted.
    qint64 written() const { return written_; }

private:
    // Both the size of one write and the level below which the next is added: 262144 bytes.
    static constexpr int kChunk = 256 * 1024;
    QTcpServer server_;
    qint64 written_ = 0;
};

using Exchanges = std::vector<TimeExchange>;

} // namespace

// Lets QtTest keep the exchanges in a data column. The macro has to stand at global scope, which
// is why it comes after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Exchanges)

class TestLinkLogic final : public QObject {
    Q_OBJECT

private slots:
    void ipv4Addresses_data();
    void ipv4Addresses();
    void parseAnswer_data();
    void parseAnswer();
    void answerInPieces_data();
    void answerInPieces();
    void partialAnswerIsTakenAtTheDeadline();
    void textThatIsNoAnswerIsDropped();
    void answerWithoutEndIsDropped();
    void floodingServerIsHeldBack();
    void serverPaths_data();
    void serverPaths();
    void schemeNamesComeFromLinesSevenToSixteen();
    void offsetEstimate_data();
    void offsetEstimate();
    void offsetBounds_data();
    void offsetBounds();
    void serverTimeBody_data();
    void serverTimeBody();
    void dateHeader_data();
    void dateHeader();
    void changeWatchTakesOnlyWhatAWatchingServerSays_data();
    void changeWatchTakesOnlyWhatAWatchingServerSays();
};

// Accepted are exactly four decimal parts from 0 to 255, with nothing else around or between them
// than the three dots. A part that is just "0" is fine, but a zero before other digits is not,
// even where the number could not be read as octal. The part of twenty digits is too large for a
// 64-bit integer and must be refused, not wrapped into range.
void TestLinkLogic::ipv4Addresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("192.168.0.10") << "192.168.0.10" << true;
    QTest::newRow("0.0.0.0") << "0.0.0.0" << true;
    QTest::newRow("10.0.0.25") << "10.0.0.25" << true;
    QTest::newRow("255.255.255.255") << "255.255.255.255" << true;
    QTest::newRow("leading zeros") << "010.000.0.1" << false; // the network layer reads 010 as 8
    QTest::newRow("256 in first part") << "256.1.1.1" << false;
    QTest::newRow("256 in last part") << "10.0.0.256" << false;
    QTest::newRow("three parts") << "1.2.3" << false;
    QTest::newRow("five parts") << "1.2.3.4.5" << false;
    QTest::newRow("empty part") << "1..2.3" << false;
    QTest::newRow("trailing dot") << "1.2.3.4." << false;
    QTest::newRow("leading dot") << ".1.2.3" << false;
    QTest::newRow("letters") << "1.2.3.a" << false;
    QTest::newRow("sign") << "1.2.3.+4" << false;
    QTest::newRow("space") << "1.2.3. 4" << false;
    QTest::newRow("hex") << "1.2.3.0x1" << false;
    QTest::newRow("host name") << "school.local" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("huge part") << "1.2.3.99999999999999999999" << false;
    QTest::newRow("zero-padded parts") << "192.106.9.0008" << false; // found by fuzzing
    QTest::newRow("zero-padded, not octal") << "009.2.8.0" << false;
}

void TestLinkLogic::ipv4Addresses()
{
    QFETCH(QString, address);
    QFETCH(bool, accepted);
    QCOMPARE(isIpv4Address(address), accepted);
}

// Fields are ended by "$", and counted from 1 the port is field 2, the login 9 and the password
// 10. In "conec$8080$$$$$$$u$p$$" the seven signs after 8080 end the port and six empty fields, so
// "u" is the ninth.
void TestLinkLogic::parseAnswer_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("isAnswer");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::newRow("eleven fields") << QByteArray("conecX$8080$a$b$c$d$e$f$uchitel$secret$z$")
                                   << true << "8080" << "uchitel" << "secret";
    QTest::newRow("eleven empty-ish fields") << QByteArray("conec$8080$$$$$$$u$p$$") << true << "8080" << "u" << "p";
    QTest::newRow("text after the eleventh") << QByteArray("conec$81$$$$$$$u$p$$tail$more\r\n")
                                             << true << "81" << "u" << "p";
    // A short answer is still an answer: fields that are not there read as empty.
    QTest::newRow("two fields") << QByteArray("conec$8080$") << true << "8080" << "" << "";
    QTest::newRow("nine fields") << QByteArray("conec$8080$$$$$$$u$") << true << "8080" << "u" << "";
    // A field counts only once its own "$" has come. The "p" here might be the start of a longer
    // password, so it is left out.
    QTest::newRow("password without its $") << QByteArray("conec$8080$$$$$$$u$p") << true << "8080" << "u" << "";
    QTest::newRow("conec alone") << QByteArray("conec") << true << "" << "" << "";
    QTest::newRow("not conec") << QByteArray("hello$8080$$$$$$$u$p$$") << false << "" << "" << "";
    // The bytes must begin with "conec"; a single space before it is enough to refuse them.
    QTest::newRow("conec later") << QByteArray(" conec$8080$$$$$$$u$p$$") << false << "" << "" << "";
    QTest::newRow("empty") << QByteArray() << false << "" << "" << "";
}

void TestLinkLogic::parseAnswer()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, isAnswer);
    const std::optional<ServerAnswer> answer = parseServerAnswer(bytes);
    QCOMPARE(answer.has_value(), isAnswer);
    // The other columns mean nothing in a row without an answer, and there is no value to read
    // them from.
    if (!answer)
        return;
    QTEST(answer->httpPort, "port");
    QTEST(answer->httpLogin, "login");
    QTEST(answer->httpPassword, "password");
}

void TestLinkLogic::answerInPieces_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::newRow("whole") << QList<QByteArray>{"conec$8080$$$$$$$uchitel$secret$$"};
    QTest::newRow("cut in the prefix") << QList<QByteArray>{"co", "nec$8080$$$$$$$uchitel$secret$$"};
    QTest::newRow("cut in the port") << QList<QByteArray>{"conec$80", "80$$$$$$$uchitel$secret$$"};
    QTest::newRow("cut in the password") << QList<QByteArray>{"conec$8080$$$$$$$uchitel$sec", "ret$$"};
    // The password is already closed after the first piece, but the eleventh field is not, so the
    // answer still counts as incomplete.
    QTest::newRow("last $ alone") << QList<QByteArray>{"conec$8080$$$$$$$uchitel$secret$", "$"};
    QTest::newRow("byte by byte") << [] {
        QList<QByteArray> bytes;
        // Looping over a QByteArray leaves out the terminating zero byte, which a loop over the
        // plain literal would add as a last piece.
        for (const char c : QByteArray("conec$8080$$$$$$$uchitel$secret$$"))
            bytes.append(QByteArray(1, c));
        return bytes;
    }();
    // Text that cannot begin an answer is thrown away as it comes, so it does not spoil the answer
    // in the next piece.
    QTest::newRow("noise first") << QList<QByteArray>{"hello\r\n", "conec$8080$$$$$$$uchitel$secret$$"};
}

// However the answer is cut, it is taken once, after its last piece, and reads whole.
void TestLinkLogic::answerInPieces()
{
    QFETCH(QList<QByteArray>, pieces);
    ServerAnswerAccumulator accumulator(1000);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        // The pieces come 10 ms apart. Even byte by byte, 33 pieces, the last one is at 320 ms,
        // well before the 1000 ms deadline, so here an answer is taken because it is complete and
        // not because time ran out.
        accumulator.append(pieces.at(i), 10 * i);
        const std::optional<ServerAnswer> answer = accumulator.take(10 * i);
        if (i + 1 < pieces.size()) {
            QVERIFY2(!answer, qPrintable(QStringLiteral("taken after piece %1").arg(i)));
            continue;
        }
        QVERIFY(answer);
        QCOMPARE(answer->httpPort, QStringLiteral("8080"));
        QCOMPARE(answer->httpLogin, QStringLiteral("uchitel"));
        QCOMPARE(answer->httpPassword, QStringLiteral("secret"));
    }
    QVERIFY(accumulator.pending().isEmpty());
}

// The wait runs from the append at 5000 and includes its last millisecond: nothing at 5999, the
// partial answer at 6000. The port had its "$" and is kept, and the fields that never came are
// empty.
void TestLinkLogic::partialAnswerIsTakenAtTheDeadline()
{
    ServerAnswerAccumulator accumulator(1000);
    accumulator.append("conec$8080$", 5000);
    QVERIFY(!accumulator.take(5999));
    const std::optional<ServerAnswer> answer = accumulator.take(6000);
    QVERIFY(answer);
    QCOMPARE(answer->httpPort, QStringLiteral("8080"));
    QCOMPARE(answer->httpLogin, QString());
    QCOMPARE(answer->httpPassword, QString());
    QVERIFY(!accumulator.take(9000)); // taken once
}

void TestLinkLogic::textThatIsNoAnswerIsDropped()
{
    ServerAnswerAccumulator accumulator(1000);
    accumulator.append("conex", 0);
    // "conex" differs from "conec" in its last letter and is dropped at once, without waiting for
    // the deadline. "con" below can still become an answer and is kept.
    QVERIFY(accumulator.pending().isEmpty());
    accumulator.append("con", 100);
    QCOMPARE(accumulator.pending(), QByteArray("con"));
    QVERIFY(!accumulator.take(2000)); // due, but "con" is no answer
    QVERIFY(accumulator.pending().isEmpty());
}

// Text that begins like an answer but runs on is dropped for good: even past the deadline the port
// at its start is not taken as a partial answer. The bound is checked after each append, since a
// check at the end would miss memory that grew in between. After the drop the accumulator must
// work again for the next answer.
void TestLinkLogic::answerWithoutEndIsDropped()
{
    ServerAnswerAccumulator accumulator(1000);
    accumulator.append("conec$8080$", 0);
    for (int i = 0; i < 100; ++i) {
        accumulator.append(QByteArray(1000, 'x'), 0);
        QVERIFY(accumulator.pending().size() <= kLongestServerAnswer);
    }
    QVERIFY(!accumulator.take(2000));
    // The longest answer that is still one is taken.
    const QByteArray user(kLongestServerAnswer - 30, 'u');
    // The text around the login is 17 + 9 = 26 bytes, so with 30 taken off for the login the whole
    // is 4 bytes below the bound. take(0) comes at the moment of the append, so only completeness
    // can make it succeed.
    accumulator.append("conec$8080$$$$$$$" + user + "$secret$$", 0);
    const std::optional<ServerAnswer> answer = accumulator.take(0);
    QVERIFY(answer);
    QCOMPARE(answer->httpLogin.size(), user.size());
}

// Polled as the program polls it, the link takes in a bounded amount from a server that
// floods it; TCP holds the server back instead of the program's memory filling up.
void TestLinkLogic::floodingServerIsHeldBack()
{
    FloodingServer flood;
    ServerLink link;
    QString error;
    QCOMPARE(waited::connectTo(link, QStringLiteral("127.0.0.1"), flood.port(), 1000, &error), ServerLink::Connect::Connected);
    QVERIFY(link.writeLine(ServerLink::greeting()));
    for (int poll = 0; poll < 5; ++poll) {
        // Both ends live on this thread, so the wait is also what lets the server write and the
        // link's socket read.
        QTest::qWait(200);
        QVERIFY(!link.takeAnswer());
    }
    // Without the bound the socket took in hundreds of megabytes between two polls; with it,
    // five polls of the read buffer and what the kernel's buffers hold.
    QVERIFY2(flood.written() < 32 * 1024 * 1024, qPrintable(QString::number(flood.written())));
    // Without this the upper bound would also hold for a server that never sent anything.
    QVERIFY(flood.written() > 0);
}

// The addresses are built here, while the rows are made; serverPaths() only compares them.
void TestLinkLogic::serverPaths_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");
    const QString ip = QStringLiteral("10.0.0.25");
    const QString port = QStringLiteral("8080");
    QTest::newRow("list") << schemeListUrl(ip, port) << "http://10.0.0.25:8080/zvonok/spisok.ini";
    QTest::newRow("scheme") << schemeUrl(ip, port, QStringLiteral("Main")) << "http://10.0.0.25:8080/zvonok/Main.ini";
    QTest::newRow("scheme in Cyrillic with spaces")
        << schemeUrl(ip, port, QStringLiteral("С классным часом"))
        << "http://10.0.0.25:8080/zvonok/%D0%A1%20%D0%BA%D0%BB%D0%B0%D1%81%D1%81%D0%BD%D1%8B%D0%BC"
           "%20%D1%87%D0%B0%D1%81%D0%BE%D0%BC.ini";
    // Left as they are, "#" would begin a fragment and "?" a query, and the server would be asked
    // for a shorter name. The "%" is escaped as well, so that it is not read as the start of an
    // escape.
    QTest::newRow("scheme with URL signs") << schemeUrl(ip, port, QStringLiteral("a#b?c%d"))
                                           << "http://10.0.0.25:8080/zvonok/a%23b%3Fc%25d.ini";
    QTest::newRow("timetable") << timetableUrl(ip, port, QStringLiteral("01.09.2025"))
                               << "http://10.0.0.25:8080/raspisanie/01.09.2025.ini2";
    QTest::newRow("rooms") << roomListUrl(ip, port) << "http://10.0.0.25:8080/raspisanie/kab.ini";
    QTest::newRow("menu") << menuUrl(ip, port, QStringLiteral("01.09.2025"))
                          << "http://10.0.0.25:8080/menu/01.09.2025.ini";
    QTest::newRow("scheme with @ and :") << schemeUrl(ip, port, QStringLiteral("a@b:c"))
                                         << "http://10.0.0.25:8080/zvonok/a%40b%3Ac.ini";
    // A port that is not a plain number from 1 to 65535, or a host that is more than a host,
    // gives no address at all rather than one that leads elsewhere.
    QTest::newRow("no port yet") << schemeListUrl(ip, QString()) << QString();
    QTest::newRow("port with a host after it") << schemeListUrl(ip, QStringLiteral("1@127.0.0.2:36002")) << QString();
    QTest::newRow("port with a path") << roomListUrl(ip, QStringLiteral("8080/x")) << QString();
    QTest::newRow("port zero") << timetableUrl(ip, QStringLiteral("0"), QStringLiteral("01.09.2025")) << QString();
    QTest::newRow("port too large") << menuUrl(ip, QStringLiteral("65536"), QStringLiteral("01.09.2025")) << QString();
    // Refused although the number after the sign is in range: only digits make a port.
    QTest::newRow("port with a sign") << schemeListUrl(ip, QStringLiteral("+80")) << QString();
    QTest::newRow("host with a user") << schemeListUrl(QStringLiteral("u@10.0.0.2"), port) << QString();
    QTest::newRow("host with a port") << schemeListUrl(QStringLiteral("10.0.0.2:81"), port) << QString();
    QTest::newRow("highest port") << schemeListUrl(ip, QStringLiteral("65535")) << "http://10.0.0.25:65535/zvonok/spisok.ini";
}

void TestLinkLogic::serverPaths()
{
    QFETCH(QString, url);
    QTEST(url, "expected");
}

void TestLinkLogic::schemeNamesComeFromLinesSevenToSixteen()
{
    QStringList lines{"a", "b", "---", "c", "d", "---"};
    for (int i = 1; i <= 12; ++i)
        lines << (i == 3 ? QString() : QStringLiteral("s%1").arg(i));
    const QStringList expected{"s1", "s2", "s4", "s5", "s6", "s7", "s8", "s9", "s10"};
    QCOMPARE(schemeNamesOfList(lines), expected);
    QCOMPARE(schemeNamesOfList(QStringList{"a", "b"}), QStringList());
}

// The server's clock is set against the middle between sending and receiving: 5005 - (1000 + 1010)
// / 2 = 4000 in the first row. The error can be up to half the round trip, so the exchange with
// the shortest one decides, and the others are not averaged in.
void TestLinkLogic::offsetEstimate_data()
{
    // Each exchange: sent, the server's clock, received (milliseconds; the local clock).
    QTest::addColumn<Exchanges>("exchanges");
    QTest::addColumn<bool>("found");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<qint64>("roundTrip");
    QTest::newRow("one exchange") << Exchanges{{1000, 5005, 1010}} << true << qint64(4000) << qint64(10);
    QTest::newRow("server behind") << Exchanges{{10000, 7005, 10010}} << true << qint64(-3000) << qint64(10);
    // The first answer waited 190 ms on its way back: taken alone it would be 90 ms off.
    QTest::newRow("shortest round trip wins, coming last")
        << Exchanges{{0, 4010, 200}, {500, 4540, 580}, {1000, 5003, 1006}} << true << qint64(4000) << qint64(6);
    // Both exchanges work out to 4000, so it is the round trip of 6, not 300, that tells which was
    // chosen.
    QTest::newRow("shortest round trip wins, coming first")
        << Exchanges{{1000, 5003, 1006}, {2000, 6150, 2300}} << true << qint64(4000) << qint64(6);
    // The second exchange would give 4115 - 105 = 4010.
    QTest::newRow("equal round trips: the first stands")
        << Exchanges{{0, 4005, 10}, {100, 4115, 110}} << true << qint64(4000) << qint64(10);
    // The middle falls on 1.5, which makes 998.5, and the half is dropped. Halving the round trip
    // first, in whole numbers, would give 999 instead.
    QTest::newRow("odd round trip") << Exchanges{{0, 1000, 3}} << true << qint64(998) << qint64(3);
    QTest::newRow("no round trip at all") << Exchanges{{100, 200, 100}} << true << qint64(100) << qint64(0);
    // The local clock was set back between request and answer: that exchange tells nothing.
    QTest::newRow("answer before its request is left out")
        << Exchanges{{5000, 9000, 4990}, {0, 4005, 10}} << true << qint64(4000) << qint64(10);
    // With no usable exchange there is no estimate at all, which is not the same as an offset of
    // 0.
    QTest::newRow("only answers before their requests") << Exchanges{{5000, 9000, 4990}} << false << qint64(0)
                                                         << qint64(0);
    QTest::newRow("no exchange") << Exchanges{} << false << qint64(0) << qint64(0);
    // Real times need 64 bits. A whole day is reported as found; refusing so large an offset is
    // the task of isAcceptableOffset().
    QTest::newRow("real clocks, a day apart")
        << Exchanges{{1766678400000, 1766764800002, 1766678400004}} << true << qint64(86400000) << qint64(4);
}

void TestLinkLogic::offsetEstimate()
{
    QFETCH(Exchanges, exchanges);
    QFETCH(bool, found);
    const std::optional<OffsetEstimate> estimate = estimateOffset(exchanges);
    QCOMPARE(estimate.has_value(), found);
    if (!found)
        return;
    QTEST(estimate->offsetMs, "offset");
    QTEST(estimate->roundTripMs, "roundTrip");
}

// The limit is the same both ways and inclusive: 43200000 ms is accepted, one more is not. QtTest
// wants each value to have exactly its column's type, hence the qint64 casts and the LL suffixes.
void TestLinkLogic::offsetBounds_data()
{
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<bool>("accepted");
    const qint64 hours12 = 12LL * 3600 * 1000;
    QTest::newRow("none") << qint64(0) << true;
    QTest::newRow("10 minutes behind") << qint64(-600000) << true;
    QTest::newRow("12 hours ahead") << hours12 << true;
    QTest::newRow("12 hours behind") << -hours12 << true;
    QTest::newRow("over 12 hours ahead") << hours12 + 1 << false;
    QTest::newRow("over 12 hours behind") << -hours12 - 1 << false;
    QTest::newRow("days ahead") << 4 * 24 * 3600 * 1000LL << false;
}

void TestLinkLogic::offsetBounds()
{
    QFETCH(qint64, offset);
    QTEST(isAcceptableOffset(offset), "accepted");
}

// The dot decides the unit: without one the number is milliseconds, with one it is seconds and one
// to three decimals. Anything else is refused rather than guessed at, since a wrong reading would
// look like a huge offset.
void TestLinkLogic::serverTimeBody_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("read");
    QTest::addColumn<qint64>("msecs");
    QTest::newRow("milliseconds") << "1766678400123" << true << qint64(1766678400123);
    QTest::newRow("milliseconds, line end") << "1766678400123\n" << true << qint64(1766678400123);
    QTest::newRow("seconds with milliseconds") << "1766678400.123" << true << qint64(1766678400123);
    // Decimals are a fraction, not a count of milliseconds: ".1" is 100 ms and ".12" below is 120.
    QTest::newRow("seconds, one decimal") << "1766678400.1" << true << qint64(1766678400100);
    QTest::newRow("seconds, two decimals") << " 1766678400.12 " << true << qint64(1766678400120);
    // Zero is a time that was read, so the result must have a value and not pass for a failure.
    QTest::newRow("zero") << "0" << true << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("a page") << "<html>Not found</html>" << false << qint64(0);
    QTest::newRow("negative") << "-5" << false << qint64(0);
    QTest::newRow("dot without fraction") << "1766678400." << false << qint64(0);
    QTest::newRow("four decimals") << "1766678400.1234" << false << qint64(0);
    QTest::newRow("two dots") << "1766678400.1.2" << false << qint64(0);
    QTest::newRow("exponent") << "1.7e12" << false << qint64(0);
    QTest::newRow("unit") << "1766678400123ms" << false << qint64(0);
    QTest::newRow("sixteen digits") << "1766678400123000" << false << qint64(0);
    // The same digits are fine as milliseconds, but the fraction makes them seconds, and for those
    // they are too many.
    QTest::newRow("seconds of thirteen digits") << "1766678400123.5" << false << qint64(0);
    QTest::newRow("two numbers") << "1766678400123 1766678400124" << false << qint64(0);
}

// The server's clock as read, against the row's "read" and "msecs".
static void compareServerMsecs(const std::optional<qint64> &msecs)
{
    // QFETCH takes from the row that is running, so it works outside a test slot too, as long as
    // the calling test's table has columns of these names. A failed check leaves only this helper,
    // so callers should do nothing after it that relies on success.
    QFETCH(bool, read);
    QCOMPARE(msecs.has_value(), read);
    if (read)
        QTEST(*msecs, "msecs");
}

void TestLinkLogic::serverTimeBody()
{
    QFETCH(QString, body);
    compareServerMsecs(serverMsecsOfBody(body));
}

void TestLinkLogic::dateHeader_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("read");
    QTest::addColumn<qint64>("msecs"); // the middle of the header's second
    // Made from calendar parts by Qt, so the expected value does not depend on the parser under
    // test. The header counts whole seconds, and with 500 ms added the true time is at most half a
    // second away.
    const qint64 friday4pm = QDateTime(QDate(2026, 12, 25), QTime(16, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    QTest::newRow("IMF date") << QByteArray("Fri, 25 Dec 2026 16:00:00 GMT") << true << friday4pm + 500;
    QTest::newRow("single-digit day") << QByteArray("Fri, 01 Jan 2027 00:00:09 GMT") << true
                                      << QDateTime(QDate(2027, 1, 1), QTime(0, 0, 9), QTimeZone::utc()).toMSecsSinceEpoch() + 500;
    QTest::newRow("spaces around") << QByteArray(" Fri, 25 Dec 2026 16:00:00 GMT ") << true << friday4pm + 500;
    QTest::newRow("empty") << QByteArray() << false << qint64(0);
    // The same moment as 16:00 GMT, yet refused: the header's form allows GMT only.
    QTest::newRow("local time zone") << QByteArray("Fri, 25 Dec 2026 19:00:00 +0300") << false << qint64(0);
    QTest::newRow("no such day") << QByteArray("Fri, 32 Dec 2026 16:00:00 GMT") << false << qint64(0);
    QTest::newRow("no such hour") << QByteArray("Fri, 25 Dec 2026 25:00:00 GMT") << false << qint64(0);
    QTest::newRow("not a date") << QByteArray("tomorrow") << false << qint64(0);
}

void TestLinkLogic::dateHeader()
{
    QFETCH(QByteArray, value);
    compareServerMsecs(serverMsecsOfDateHeader(value));
}

void TestLinkLogic::changeWatchTakesOnlyWhatAWatchingServerSays_data()
{
    using Notices = QList<QList<QByteArray>>; // the folders of each notice passed on, sorted; {}: anything
    QTest::addColumn<QByteArray>("says");     // to each connection, once it asked to watch
    QTest::addColumn<Notices>("notices");
    QTest::addColumn<int>("connections");     // made in the first 1.5 s
    QTest::addColumn<bool>("watching");       // at the end
    // A hundred lines come in one go and name two folders, so one notice with two entries is
    // expected.
    QTest::newRow("a burst of notices is passed on once")
        << QByteArray("watching\r\n" + QByteArray("changed zvonok\r\nchanged menu\r\n").repeated(50))
        << Notices{{"menu", "zvonok"}} << 1 << true;
    // The early notice is lost, but the watch itself still begins with the line after it.
    QTest::newRow("notices before \"watching\" are not taken")
        << QByteArray("changed zvonok\r\nwatching\r\n") << Notices{} << 1 << true;
    // An ordinary greeting answer in place of "watching" means the server does not know the
    // request, and no second connection is tried.
    QTest::newRow("a server that does not watch is left alone")
        << QByteArray("conec$80$$$$$$$u$p$$\r\nchanged zvonok\r\n") << Notices{} << 1 << false;
    // Each watch taken again after a loss passes on that anything may have changed; the
    // connections come ever later.
    QTest::newRow("a line without end is cut off, and the watch comes again later each time")
        << QByteArray("watching\r\n" + QByteArray(4096, 'x')) << Notices{{}, {}} << 3 << false;
}

// A stand-in greeting port that says a script to every connection that sends "watchZvon".
void TestLinkLogic::changeWatchTakesOnlyWhatAWatchingServerSays()
{
    using Notices = QList<QList<QByteArray>>;
    QFETCH(QByteArray, says);
    QFETCH(Notices, notices);
    QFETCH(int, connections);
    QFETCH(bool, watching);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    int made = 0;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            ++made;
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // The script is copied into the lambda, and the server stays quiet until it is asked
            // to watch, as the rows assume.
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, says] {
                if (socket->readAll().contains("watchZvon\r\n"))
                    socket->write(says);
            });
        }
    });
    ChangeWatch watch;
    ChangeWatchTimes times;
    // Short times make all the expected connections fit into the 1.5 s wait below; the last comes
    // at 0.9 s.
    times.acknowledgeMs = 300;
    times.firstReconnectMs = 300; // then 600: connections at 0, 0.3 and 0.9 s
    watch.setTimes(times);
    QList<int> bounds;
    // Takes the place of the watch's own choice of delay. It notes the upper limit it is offered
    // and answers with a fixed 50 ms, so that each notice arrives within the test's wait.
    watch.setDelaySource([&bounds](int most) {
        bounds << most;
        return 50;
    });
    Notices told;
    QObject::connect(&watch, &ChangeWatch::changed, &watch, [&told](const QSet<QByteArray> &folders) {
        // A QSet has no fixed order, so the folders are sorted before they are compared with the
        // row.
        QList<QByteArray> sorted(folders.cbegin(), folders.cend());
        std::sort(sorted.begin(), sorted.end());
        told << sorted;
    });
    // Comes after the times, the delay source and the connection to the signal are set, so that
    // the first attempt already uses them.
    watch.start(QStringLiteral("127.0.0.1"), server.serverPort());
    QTest::qWait(1500);
    QCOMPARE(made, connections);
    QCOMPARE(told, notices);
    // One delay is asked for per notice passed on, each with 2000 as its limit, and none where
    // there was no notice. The round brackets matter: they make a list of that many entries, while
    // braces would make a list of two numbers.
    QCOMPARE(bounds, QList<int>(notices.size(), 2000));
    QCOMPARE(watch.isWatching(), watching);
}

// Returns 0 only when no check failed. The tests with sockets and timers need an application
// object, which the caller must have made before.
int runLinkLogicTests(int argc, char **argv)
{
    TestLinkLogic test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_link_logic.moc"
