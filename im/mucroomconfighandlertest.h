#pragma once

#include <gloox/mucroomconfighandler.h>

#include <functional>

namespace gloox {
class DataForm;
class MUCRoom;
} // namespace gloox

// Answers the owner's configuration form of the rooms made by createRoom: persistent,
// members-only, not public, not logged, moderated, subject open to occupants.
class MUCRoomConfigHandlerTest : public gloox::MUCRoomConfigHandler
{
public:
    using ResultListener = std::function<void(gloox::MUCRoom *, bool, gloox::MUCOperation)>;

    // The submit form sent back for a received configuration form. The caller owns it.
    static gloox::DataForm *answer(const gloox::DataForm &form);

    // Told about every configuration result, so the room's maker can go on once its
    // configuration is in force.
    void setResultListener(ResultListener listener);

    void handleMUCConfigList(gloox::MUCRoom *room, const gloox::MUCListItemList &items,
                             gloox::MUCOperation operation) override;
    void handleMUCConfigForm(gloox::MUCRoom *room, const gloox::DataForm &form) override;
    void handleMUCConfigResult(gloox::MUCRoom *room, bool success,
                               gloox::MUCOperation operation) override;
    void handleMUCRequest(gloox::MUCRoom *room, const gloox::DataForm &form) override;

private:
    ResultListener m_listener;
};
