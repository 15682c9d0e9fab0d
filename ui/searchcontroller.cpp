/*
 * Turns the filter fields into a store query and the store's answer into rows of the model. A
 * setter that changes a value emits queryChanged and calls search(), which validates through
 * buildQuery and sends the request; the answer arrives by signal in onSearched. m_request holds
 * the number of the one request still wanted, 0 for none, and busy() is read from it. The chat and
 * people choices take a separate path, from refreshChoices to the chatsListed signal.
 */
#include "ui/searchcontroller.h"

#include "shell/fileio.h"
#include "ui/chatcontroller.h"
#include "ui/searchmodel.h"

#include <QDate>
#include <QDateTime>

SearchController *SearchController::instance()
{
    static SearchController *controller = new SearchController(ChatController::instance());
    return controller;
}

SearchController::SearchController(ChatController *chats, QObject *parent)
    : QObject(parent), m_chats(chats), m_model(new SearchModel(this))
{
    MessageStore *store = chats->messageStore();
    connect(store, &MessageStore::searched, this, &SearchController::onSearched);
    connect(store, &MessageStore::chatsListed, this,
            [this](const QVariantList &chatList, const QVariantList &people) {
                m_chatList = chatList;
                m_peopleList = people;
                emit choicesChanged();
            });
    // Another user (or nobody): nothing of the last one's search stays.
    connect(chats, &ChatController::signedInUserChanged, this, [this]() {
        // reset() also searches; with no filter left, that empties the model and disowns a running
        // request.
        reset();
        m_chatList.clear();
        m_peopleList.clear();
        emit choicesChanged();
    });
}

bool SearchController::active() const
{
    // Text made of spaces alone looks for nothing.
    return !m_text.trimmed().isEmpty() || !m_chatKey.isEmpty() || !m_sender.isEmpty() ||
           m_groupsOnly || m_filesOnly || !m_fromDate.isEmpty() || !m_toDate.isEmpty();
}

void SearchController::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    emit queryChanged();
    search();
}

void SearchController::setSender(const QString &node)
{
    if (m_sender == node)
        return;
    m_sender = node;
    emit queryChanged();
    search();
}

void SearchController::setGroupsOnly(bool on)
{
    if (m_groupsOnly == on)
        return;
    m_groupsOnly = on;
    emit queryChanged();
    search();
}

void SearchController::setFilesOnly(bool on)
{
    if (m_filesOnly == on)
        return;
    m_filesOnly = on;
    emit queryChanged();
    search();
}

void SearchController::setFromDate(const QString &date)
{
    if (m_fromDate == date)
        return;
    m_fromDate = date;
    emit queryChanged();
    search();
}

void SearchController::setToDate(const QString &date)
{
    if (m_toDate == date)
        return;
    m_toDate = date;
    emit queryChanged();
    search();
}

void SearchController::setChat(const QString &key, const QString &title)
{
    if (m_chatKey == key && m_chatTitle == title)
        return;
    m_chatKey = key;
    // Without a key every chat is searched, so no title is kept.
    m_chatTitle = key.isEmpty() ? QString() : title;
    emit queryChanged();
    search();
}

void SearchController::reset()
{
    m_text.clear();
    m_chatKey.clear();
    m_chatTitle.clear();
    m_sender.clear();
    m_groupsOnly = false;
    m_filesOnly = false;
    m_fromDate.clear();
    m_toDate.clear();
    emit queryChanged();
    search();
}

void SearchController::refreshChoices()
{
    m_chats->messageStore()->listChats();
}

bool SearchController::buildQuery(MessageStore::Query *query, QString *error) const
{
    // Blank text passes and leaves the date invalid, which below means no bound; text such as
    // 2024-02-30 is refused with an error.
    const auto day = [error](const QString &text, QDate *date) {
        if (text.trimmed().isEmpty())
            return true;
        *date = QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
        if (date->isValid())
            return true;
        *error = tr("日期应写成 2024-05-01 这样");
        return false;
    };
    QDate from;
    QDate to;
    if (!day(m_fromDate, &from) || !day(m_toDate, &to))
        return false;
    // The same day at both ends is a valid range of one day.
    if (from.isValid() && to.isValid() && to < from) {
        *error = tr("结束日期早于开始日期");
        return false;
    }
    query->text = m_text;
    query->chat = m_chatKey;
    query->sender = m_sender;
    query->groupsOnly = m_groupsOnly;
    query->filesOnly = m_filesOnly;
    query->from = from.isValid() ? from.startOfDay().toSecsSinceEpoch() : 0;
    // The upper bound is the start of the following day in local time, so that all of the last day
    // lies before it: 2024-05-01 gives the start of 2024-05-02.
    query->to = to.isValid() ? to.addDays(1).startOfDay().toSecsSinceEpoch() : 0;
    return true;
}

void SearchController::search()
{
    MessageStore::Query query;
    QString error;
    const bool usable = buildQuery(&query, &error);
    // buildQuery leaves error empty on success, so a corrected date clears the old message.
    if (m_errorText != error) {
        m_errorText = error;
        emit errorTextChanged();
    }
    // Replacing one running request by another leaves busy() true, so it is compared around the
    // change.
    const bool wasBusy = busy();
    if (!usable || !active() || !m_chats->messageStore()->isOpen()) {
        // No request is wanted now: a reply still on its way no longer matches and is dropped.
        m_request = 0;
        m_model->setHits({});
    } else {
        // The new number replaces the old one, so an earlier reply is dropped; the old hits stay
        // in the model until onSearched.
        m_request = m_chats->messageStore()->search(query);
    }
    if (wasBusy != busy())
        emit busyChanged();
}

void SearchController::onSearched(int request, const QVector<MessageStore::Hit> &hits)
{
    if (request != m_request)
        return;
    m_request = 0;
    m_model->setHits(hits);
    emit busyChanged();
}

void SearchController::openResult(int row)
{
    const MessageStore::Hit *hit = m_model->hit(row);
    if (!hit)
        return;
    // hit points into the model's list, which a new search replaces; the copy outlives whatever
    // openAt and the signal's slots set off.
    const MessageStore::Hit copy = *hit;
    m_chats->openAt(copy.chat, copy.title, copy.isGroup, copy.uuid);
    emit resultOpened(copy.chat);
}

void SearchController::clearStore()
{
    m_chats->messageStore()->clear();
    // The filters stay as they are; only the results and the choices are emptied.
    m_model->setHits({});
    m_chatList.clear();
    m_peopleList.clear();
    emit choicesChanged();
    emit storeCleared();
}

bool SearchController::clearOnSignOut() const
{
    return MessageStore::clearOnSignOutWanted();
}

void SearchController::setClearOnSignOut(bool on)
{
    // The setting is not held in this class: the getter asks MessageStore, and a change goes to
    // the ini file as 1 or 0.
    if (on == clearOnSignOut())
        return;
    FileIo io;
    io.writeIniFile(QStringLiteral("def"), QStringLiteral("clearStoreOnSignOut"),
                    on ? QStringLiteral("1") : QStringLiteral("0"));
    emit clearOnSignOutChanged();
}
