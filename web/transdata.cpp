/*
 * Passes each command straight on as a signal, whether or not the map holds its key, so listeners
 * do not depend on stored data.
 */
#include "web/transdata.h"

TransData::TransData(QObject *parent) : QObject(parent) {}

TransData *TransData::instance()
{
    static TransData *object = new TransData;
    return object;
}

void TransData::setData(QString Key, QString Key1, QString data)
{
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
