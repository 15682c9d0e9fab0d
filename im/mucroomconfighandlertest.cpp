/*
 * Answers a chat room's configuration form with fixed choices and passes the outcome on. The form
 * callback sends back what answer() builds, and the result callback hands the server's verdict to
 * the listener. The list and request callbacks do nothing.
 */
#include "im/mucroomconfighandlertest.h"

#include <gloox/dataform.h>
#include <gloox/mucroom.h>

#include <map>
#include <string>

gloox::DataForm *MUCRoomConfigHandlerTest::answer(const gloox::DataForm &form)
{
    static const std::map<std::string, std::string> fixed = {
        {"muc#roomconfig_persistentroom", "1"}, {"muc#roomconfig_membersonly", "1"},
        {"muc#roomconfig_changesubject", "1"},  {"muc#roomconfig_publicroom", "0"},
        {"muc#roomconfig_enablelogging", "0"},  {"muc#roomconfig_moderatedroom", "1"},
    };
    auto *submit = new gloox::DataForm(gloox::TypeSubmit, gloox::EmptyString);
    // Each offered field goes back with its type and name, and with its value unless the table has
    // another: a persistentroom of "0" returns as "1". A table entry that the form does not offer
    // is not added.
    for (const gloox::DataFormField *field : form.fields()) {
        gloox::DataFormField *copy =
            submit->addField(field->type(), field->name(), field->value(), gloox::EmptyString);
        // setValue() replaces the copied value, while addValue() puts "participant" beside it.
        const auto it = fixed.find(field->name());
        if (it != fixed.end())
            copy->setValue(it->second);
        else if (field->name() == "muc#roomconfig_presencebroadcast")
            copy->addValue("participant");
    }
    return submit;
}

void MUCRoomConfigHandlerTest::setResultListener(ResultListener listener)
{
    m_listener = std::move(listener);
}

void MUCRoomConfigHandlerTest::handleMUCConfigList(gloox::MUCRoom *, const gloox::MUCListItemList &,
                                                   gloox::MUCOperation)
{
}

void MUCRoomConfigHandlerTest::handleMUCConfigForm(gloox::MUCRoom *room,
                                                   const gloox::DataForm &form)
{
    room->setRoomConfig(answer(form));
}

void MUCRoomConfigHandlerTest::handleMUCConfigResult(gloox::MUCRoom *room, bool success,
                                                     gloox::MUCOperation operation)
{
    // The listener is optional; without one the result is dropped.
    if (m_listener)
        m_listener(room, success, operation);
}

void MUCRoomConfigHandlerTest::handleMUCRequest(gloox::MUCRoom *, const gloox::DataForm &) {}
