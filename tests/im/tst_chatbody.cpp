/*
 * Checks the pure text functions of ChatBody with table-driven Qt tests: building one-to-one and
 * group chat bodies, rewriting a received body, and reading node names and id lists. Each _data
 * slot fills a table, and the slot of the same name runs once per row and compares results as
 * exact strings or parsed JSON. No state passes from one test to the next, so rows can be added or
 * reordered freely. The body tables fix the member order as well as the values, because they
 * compare text rather than JSON objects.
 */
#include "im/chatbody.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

class TestChatBody : public QObject
{
    Q_OBJECT
private slots:
    void singleBody_data();
    void singleBody();
    void groupBody_data();
    void groupBody();
    void quotedTextsStayInside_data();
    void quotedTextsStayInside();
    void normalised_data();
    void normalised();
    void reindentIsBounded_data();
    void reindentIsBounded();
    void nodes_data();
    void nodes();
    void listedIds_data();
    void listedIds();
};

void TestChatBody::singleBody_data()
{
    QTest::addColumn<int>("msgType");
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QString>("expected");

    QTest::newRow("text")
        << 0 << "hi"
        << R"({"type":"text","data":"hi","send_time":"100","name":"Zhang","uuid":"u1"})";
    // For kinds 1 to 3 msg is already JSON and goes in unquoted: {"url":"/f/1","size":3} becomes
    // the value of data as it stands. Kinds 0 and 4 treat msg as plain text and put it in quotes.
    QTest::newRow("file verbatim")
        << 1 << R"({"url":"/f/1","size":3})"
        << R"({"type":"file","data":{"url":"/f/1","size":3},"send_time":"100","name":"Zhang","uuid":"u1"})";
    QTest::newRow("img verbatim")
        << 2 << "[1,2]"
        << R"({"type":"img","data":[1,2],"send_time":"100","name":"Zhang","uuid":"u1"})";
    QTest::newRow("voice verbatim")
        << 3 << R"("v.amr")"
        << R"({"type":"voice","data":"v.amr","send_time":"100","name":"Zhang","uuid":"u1"})";
    QTest::newRow("shaking")
        << 4 << ""
        << R"({"type":"shaking","data":"","send_time":"100","name":"Zhang","uuid":"u1"})";
    // The text say "a\b" holds two quotes and one backslash; each gets a backslash in front,
    // giving say \"a\\b\" inside the data string.
    QTest::newRow("quote and backslash escaped")
        << 0 << R"(say "a\b")"
        << R"({"type":"text","data":"say \"a\\b\"","send_time":"100","name":"Zhang","uuid":"u1"})";
    QTest::newRow("control characters escaped")
        << 0 << "a\nb\tc\x01"
        << R"({"type":"text","data":"a\nb\tc\u0001","send_time":"100","name":"Zhang","uuid":"u1"})";
    QTest::newRow("chinese kept")
        << 0 << QStringLiteral("你好")
        << QStringLiteral(
               R"({"type":"text","data":"你好","send_time":"100","name":"Zhang","uuid":"u1"})");
    // Kind 5 builds a body in groupBody but is refused here, and the refusal shows as an empty
    // string.
    QTest::newRow("group notice kind is not one-to-one") << 5 << "x"
                                                         << "";
    QTest::newRow("unknown kind") << 7 << "x"
                                  << "";
    QTest::newRow("negative kind") << -1 << "x"
                                   << "";
}

void TestChatBody::singleBody()
{
    QFETCH(int, msgType);
    QFETCH(QString, msg);
    QFETCH(QString, expected);
    QCOMPARE(ChatBody::singleBody(msgType, msg, "100", "Zhang", "u1"), expected);
}

void TestChatBody::groupBody_data()
{
    QTest::addColumn<int>("msgType");
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QString>("expected");

    QTest::newRow("text")
        << 0 << "hi"
        << R"({"type":"text","data":"hi","send_time":"100","uuid":"u1","name":"Zhang","groupname":"Team"})";
    QTest::newRow("file")
        << 1 << "{}"
        << R"({"type":"file","data":{},"send_time":"100","uuid":"u1","name":"Zhang","groupname":"Team"})";
    // Kind 2 writes name before uuid, while the other group kinds write uuid first. The comparison
    // is on text, so making the order uniform would fail here.
    QTest::newRow("img has name before uuid")
        << 2 << "{}"
        << R"({"type":"img","data":{},"send_time":"100","name":"Zhang","uuid":"u1","groupname":"Team"})";
    QTest::newRow("voice")
        << 3 << "{}"
        << R"({"type":"voice","data":{},"send_time":"100","uuid":"u1","name":"Zhang","groupname":"Team"})";
    // Kind 5 carries a sentence, so its msg is quoted like text, unlike the JSON of kinds 1 to 3.
    QTest::newRow("groupgeneral")
        << 5 << QStringLiteral("Li邀请Wang加入了本群")
        << QStringLiteral(
               R"({"type":"groupgeneral","data":"Li邀请Wang加入了本群","send_time":"100","uuid":"u1","name":"Zhang","groupname":"Team"})");
    QTest::newRow("shaking is not a group kind") << 4 << "x"
                                                 << "";
    QTest::newRow("unknown kind") << 6 << "x"
                                  << "";
}

void TestChatBody::groupBody()
{
    QFETCH(int, msgType);
    QFETCH(QString, msg);
    QFETCH(QString, expected);
    // uuid comes before name in this call, the reverse of singleBody. All of them are strings, so
    // swapped arguments would still compile and only the comparison would show it.
    QCOMPARE(ChatBody::groupBody(msgType, msg, "100", "u1", "Zhang", "Team"), expected);
}

void TestChatBody::quotedTextsStayInside_data()
{
    QTest::addColumn<QString>("text");
    // Without escaping, the first quote would end data and the rest would be read as a second name
    // member with the value boss.
    QTest::newRow("forged member") << R"(hi","name":"boss)";
    QTest::newRow("trailing backslash") << "C:\\";
    QTest::newRow("brace and quote") << "\"}{\"";
    QTest::newRow("line breaks") << "one\r\ntwo";
    QTest::newRow("all controls") << QString::fromLatin1("\x01\x02\x1f\x7f");
}

// Whatever the texts hold, every body parses and gives back exactly the texts it was built from.
void TestChatBody::quotedTextsStayInside()
{
    QFETCH(QString, text);
    // The same text goes into each free text field, so one row tests the escaping of data, name,
    // uuid and groupname together. Text and GroupGeneral are kinds whose msg is quoted, not
    // inserted as JSON.
    const QString bodies[] = {
        ChatBody::singleBody(ChatBody::Text, text, "1", text, text),
        ChatBody::groupBody(ChatBody::GroupGeneral, text, "1", text, text, text),
    };
    for (const QString &body : bodies) {
        QJsonParseError error;
        const QJsonObject o = QJsonDocument::fromJson(body.toUtf8(), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(o.value("data").toString(), text);
        QCOMPARE(o.value("name").toString(), text);
        QCOMPARE(o.value("uuid").toString(), text);
        // A one-to-one body has five members: type, data, send_time, name and uuid. A group body
        // has a sixth, so it must pass the second half of the check by giving back groupname.
        QVERIFY(o.size() == 5 || o.value("groupname").toString() == text);
    }
}

void TestChatBody::normalised_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");

    // With 1000 passed as the time, the old stamp "5" becomes "1001", one more than the argument.
    // Members come out in alphabetical order, indented by four spaces and ended with a line break.
    QTest::newRow("restamped and sorted")
        << R"({"type":"text","data":"hi","send_time":"5"})"
        << "{\n    \"data\": \"hi\",\n    \"send_time\": \"1001\",\n    \"type\": \"text\"\n}\n";
    QTest::newRow("numeric stamp becomes a string") << R"({"send_time":5})"
                                                    << "{\n    \"send_time\": \"1001\"\n}\n";
    // A body without send_time is not given one; it is merely sorted and indented.
    QTest::newRow("no stamp: sorted only")
        << R"({"type":"shaking","data":""})"
        << "{\n    \"data\": \"\",\n    \"type\": \"shaking\"\n}\n";
    QTest::newRow("array passes reformatted") << "[1]"
                                              << "[\n    1\n]\n";
    QTest::newRow("receipt passes raw") << "callbackmsg/u-1"
                                        << "callbackmsg/u-1";
    // The bare quote in a"b makes this invalid JSON, so the text comes back unchanged and keeps
    // its old stamp "5".
    QTest::newRow("unescaped quote passes raw")
        << R"({"type":"text","data":"a"b","send_time":"5"})"
        << R"({"type":"text","data":"a"b","send_time":"5"})";
    QTest::newRow("empty passes raw") << ""
                                      << "";
}

void TestChatBody::normalised()
{
    QFETCH(QString, body);
    QFETCH(QString, expected);
    QCOMPARE(ChatBody::normalised(body, 1000), expected);
}

void TestChatBody::reindentIsBounded_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("reindented");
    // nested(2, "[", "]") gives [[]].
    const auto nested = [](int depth, const char *open, const char *close) {
        return QString(open).repeated(depth) + QString(close).repeated(depth);
    };
    QTest::newRow("a chat body") << R"({"type":"file","data":{"url":"/f/1","size":3},"uuid":"u"})"
                                 << true;
    // Indentation grows with the square of the depth: level n alone costs about 4n spaces per
    // line, so 1024 levels in 2048 characters would swell to megabytes.
    QTest::newRow("2 KB of nested brackets") << nested(1024, "[", "]") << false;
    // members(2) gives {"level":{"level":"x"}}, which is 10 characters per level plus the
    // innermost text.
    const auto members = [](int depth) {
        return QString(R"({"level":)").repeated(depth) + R"("x")" + QString("}").repeated(depth);
    };
    // This row and the next pin the depth limit from both sides: kMaxIndentDepth itself is still
    // indented, one more is not.
    QTest::newRow("nested as deep as allowed") << members(ChatBody::kMaxIndentDepth) << true;
    QTest::newRow("one level deeper") << members(ChatBody::kMaxIndentDepth + 1) << false;
    // The depth is allowed, but bare brackets add just 2 characters per level against 10 in
    // members, so the same indentation breaks the growth limit instead.
    QTest::newRow("shallow but its indented form is many times its size")
        << nested(ChatBody::kMaxIndentDepth, "[", "]") << false;
    // The 200 brackets sit in a string value, so the real depth is 1. Counting brackets without
    // tracking quotes would refuse this body.
    QTest::newRow("brackets inside a text do not count")
        << QString(R"({"data":"%1"})").arg(nested(100, "[", "]")) << true;
    // 2000 elements make 4001 characters, and about 14000 once each has its own indented line.
    // That is still within the growth limit.
    QTest::newRow("many tiny members, shallow")
        << "[" + QStringList(QVector<QString>(2000, "1").toList()).join(",") + "]" << true;
    // The single innermost [] is replaced by an array of 401 empty arrays. Each costs about 3
    // characters in the body but at least 48 spaces when indented at 12 levels, so the size limit
    // applies although the depth is small.
    QTest::newRow("wide and deep: indented form too large")
        << nested(12, "[", "]").replace("[]", "[" + QString("[],").repeated(400) + "[]]") << false;
}

// A body whose indented form would be far larger than itself reaches the scene as it came.
void TestChatBody::reindentIsBounded()
{
    QFETCH(QString, body);
    QFETCH(bool, reindented);
    // The body must be valid JSON, since invalid text also comes back unchanged and would make a
    // refusal row pass for the wrong reason.
    QVERIFY(QJsonDocument::fromJson(body.toUtf8()).isArray() ||
            QJsonDocument::fromJson(body.toUtf8()).isObject());
    const QString out = ChatBody::normalised(body, 100);
    if (!reindented) {
        QCOMPARE(out, body);
        return;
    }
    QVERIFY(out != body);
    // No row holds send_time, so there is no new stamp and the parsed documents must be equal:
    // indenting may change layout alone.
    QCOMPARE(QJsonDocument::fromJson(out.toUtf8()), QJsonDocument::fromJson(body.toUtf8()));
    QVERIFY(out.size() <= ChatBody::kMaxIndentGrowth * body.size() + ChatBody::kIndentSlack);
}

void TestChatBody::nodes_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<bool>("user");
    QTest::addColumn<int>("userId");
    QTest::addColumn<QString>("organisation");

    QTest::newRow("user") << "1001pq27" << true << 27 << "1001";
    // The id stops at the second pq, so this gives 27 and not 9.
    QTest::newRow("second pq ends the id") << "1001pq27pq9" << true << 27 << "1001";
    // A user node without a number yields id 0, the same as a room. Telling users from rooms
    // therefore takes isUserNode, not the id.
    QTest::newRow("no number") << "1001pqadmin" << true << 0 << "1001";
    QTest::newRow("nothing after pq") << "1001pq" << true << 0 << "1001";
    // Without pq the whole node comes back as the organisation.
    QTest::newRow("room") << "1600000000" << false << 0 << "1600000000";
    QTest::newRow("upper case is not pq") << "1001PQ27" << false << 0 << "1001PQ27";
}

void TestChatBody::nodes()
{
    QFETCH(QString, node);
    QFETCH(bool, user);
    QFETCH(int, userId);
    QFETCH(QString, organisation);
    QCOMPARE(ChatBody::isUserNode(node), user);
    QCOMPARE(ChatBody::userIdOfNode(node), userId);
    QCOMPARE(ChatBody::organisationOfNode(node), organisation);
}

void TestChatBody::listedIds_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("appendComma");
    QTest::addColumn<QStringList>("ids");

    // The piece after the last comma is dropped: "27,35," splits into 27, 35 and an empty piece,
    // leaving two ids.
    QTest::newRow("trailing comma") << "27,35," << false << QStringList{"27", "35"};
    QTest::newRow("single id without comma") << "27" << false << QStringList{};
    QTest::newRow("single id, comma added") << "27" << true << QStringList{"27"};
    // The flag does not help a list that already has a comma: "27,35" still loses 35. In the row
    // above, "27" has none, is read as "27," and keeps its id.
    QTest::newRow("last part dropped") << "27,35" << true << QStringList{"27"};
    QTest::newRow("empty parts kept") << "27,,35," << false << QStringList{"27", "", "35"};
    // The empty list with a comma added splits into two empty pieces, and dropping the last leaves
    // one empty id, not an empty list.
    QTest::newRow("empty list") << "" << true << QStringList{""};
}

void TestChatBody::listedIds()
{
    QFETCH(QString, list);
    QFETCH(bool, appendComma);
    QFETCH(QStringList, ids);
    QCOMPARE(ChatBody::listedIds(list, appendComma), ids);
}

QTEST_GUILESS_MAIN(TestChatBody)
#include "tst_chatbody.moc"
