/*
 * Relays page commands to the listeners of _sig_trigger and keeps data by key. Within one page
 * call, setData() drops a repeat of the same three strings before it touches m_data or emits
 * anything.
 */
#include "web/transdata.h"

#include "web/pagecall.h"

TransData::TransData(QObject *parent) : QObject(parent) {}

TransData *TransData::instance()
{
    static TransData *object = new TransData;
    return object;
}

void TransData::setData(QString Key, QString Key1, QString data)
{
    // One page command reaches the scene once, however many windows relay it.
    if (!PageCall::firstRelay(this, Key, Key1, data))
        return;
    auto it = m_data.find(Key);
    if (it != m_data.end())
        it.value() = data;
    emit _sig_trigger(Key, Key1, data);
}

void TransData::removeData(QString Key)
{
    m_data.remove(Key);
}

bool TransData::isExist(QString dataKey)
{
    return m_data.contains(dataKey);
}
