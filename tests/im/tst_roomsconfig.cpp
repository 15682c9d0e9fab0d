/*
 * Builds a room configuration form by hand, passes it to MUCRoomConfigHandlerTest::answer and
 * checks the submit form that comes back. Each row of answer_data names one field with the type
 * and values expected of it, and answer() runs the whole exchange again for that row. The last
 * test compares the field names of both forms in sequence, which the row by row checks cannot see.
 */
#include "im/mucroomconfighandlertest.h"

#include <gloox/dataform.h>

#include <QtTest>

#include <memory>

namespace {

using Field = gloox::DataFormField;

// A configuration form as a service sends it: FORM_TYPE, the fields the answer fixes, one
// it leaves alone and one without any value.
std::unique_ptr<gloox::DataForm> receivedForm()
{
    auto form = std::make_unique<gloox::DataForm>(gloox::TypeForm, "Configuration");
    form->addField(Field::TypeHidden, "FORM_TYPE", "http://jabber.org/protocol/muc#roomconfig");
    form->addField(Field::TypeBoolean, "muc#roomconfig_persistentroom", "0", "Persistent");
    form->addField(Field::TypeBoolean, "muc#roomconfig_membersonly", "0", "Members only");
    form->addField(Field::TypeBoolean, "muc#roomconfig_changesubject", "0");
    form->addField(Field::TypeBoolean, "muc#roomconfig_publicroom", "1");
    form->addField(Field::TypeBoolean, "muc#roomconfig_enablelogging", "1");
    form->addField(Field::TypeBoolean, "muc#roomconfig_moderatedroom", "0");
    // The form owns the added field; the pointer is only needed to append a second value. The list
    // arrives as moderator, visitor and has to leave as moderator, participant.
    Field *broadcast =
        form->addField(Field::TypeListMulti, "muc#roomconfig_presencebroadcast", "moderator");
    broadcast->addValue("visitor");
    form->addField(Field::TypeTextSingle, "muc#roomconfig_roomname", "Team", "Name");
    form->addField(Field::TypeTextSingle, "muc#roomconfig_roomdesc");
    return form;
}

// Turns the gloox string list into a QStringList, which QCOMPARE can compare whole, including
// length and order.
QStringList values(const Field *field)
{
    QStringList out;
    for (const std::string &v : field->values())
        out << QString::fromStdString(v);
    return out;
}

} // namespace

class TestRoomsConfig : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs this with answer() by the _data suffix, so renaming one without the other
    // breaks the link.
    void answer_data();
    void answer();
    void answerKeepsFieldOrder();
};

void TestRoomsConfig::answer_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("form type kept") << "FORM_TYPE" << int(Field::TypeHidden)
                                    << QStringList{"http://jabber.org/protocol/muc#roomconfig"};
    // Each boolean row expects the opposite of what receivedForm() holds, here 0 to 1, so an
    // answer that merely copied its input would fail.
    QTest::newRow("persistent") << "muc#roomconfig_persistentroom" << int(Field::TypeBoolean)
                                << QStringList{"1"};
    QTest::newRow("members only") << "muc#roomconfig_membersonly" << int(Field::TypeBoolean)
                                  << QStringList{"1"};
    QTest::newRow("subject by occupants")
        << "muc#roomconfig_changesubject" << int(Field::TypeBoolean) << QStringList{"1"};
    QTest::newRow("not public") << "muc#roomconfig_publicroom" << int(Field::TypeBoolean)
                                << QStringList{"0"};
    QTest::newRow("not logged") << "muc#roomconfig_enablelogging" << int(Field::TypeBoolean)
                                << QStringList{"0"};
    QTest::newRow("moderated") << "muc#roomconfig_moderatedroom" << int(Field::TypeBoolean)
                               << QStringList{"1"};
    QTest::newRow("presence to participants too")
        << "muc#roomconfig_presencebroadcast" << int(Field::TypeListMulti)
        << QStringList{"moderator", "participant"};
    QTest::newRow("other field keeps its first value")
        << "muc#roomconfig_roomname" << int(Field::TypeTextSingle) << QStringList{"Team"};
    // A list holding one empty string is expected, which is not equal to an empty list.
    QTest::newRow("field without value gets the empty text")
        << "muc#roomconfig_roomdesc" << int(Field::TypeTextSingle) << QStringList{""};
}

void TestRoomsConfig::answer()
{
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(QStringList, expected);

    // The received form is a temporary that dies at the end of this statement, so the answer must
    // not point into it.
    const std::unique_ptr<gloox::DataForm> submit(
        MUCRoomConfigHandlerTest::answer(*receivedForm()));
    QCOMPARE(int(submit->type()), int(gloox::TypeSubmit));
    QVERIFY(submit->title().empty());
    const Field *field = submit->field(name.toStdString());
    // Returns on a missing field, before the pointer is used below.
    QVERIFY(field);
    QCOMPARE(int(field->type()), type);
    QCOMPARE(values(field), expected);
    // Only some received fields have a label, such as "Persistent", so only their rows can catch a
    // copied one.
    QVERIFY(field->label().empty());
}

void TestRoomsConfig::answerKeepsFieldOrder()
{
    const std::unique_ptr<gloox::DataForm> received = receivedForm();
    const std::unique_ptr<gloox::DataForm> submit(MUCRoomConfigHandlerTest::answer(*received));
    // Comparing whole lists makes a dropped, added or swapped field fail.
    QStringList sent, got;
    for (const Field *f : received->fields())
        sent << QString::fromStdString(f->name());
    for (const Field *f : submit->fields())
        got << QString::fromStdString(f->name());
    QCOMPARE(got, sent);
}

QTEST_GUILESS_MAIN(TestRoomsConfig)
#include "tst_roomsconfig.moc"
