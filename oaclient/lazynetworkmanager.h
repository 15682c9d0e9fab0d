#pragma once

#include "oaclient/oanetworkmanager.h"

// The first QNetworkAccessManager of a process loads the network bearer plugins, which ask
// D-Bus about the network; the objects handed to the scene at start make theirs on first
// use, so start-up does not wait for that.
//
// Returns the manager in `manager`, making it (owned by `owner`) when there is none yet;
// it is an OaNetworkManager, which keeps no cookies and bounds the answers.
inline QNetworkAccessManager *lazyNetworkManager(QNetworkAccessManager *&manager, QObject *owner)
{
    if (!manager)
        manager = new OaNetworkManager(owner);
    return manager;
}

// As above; a new manager's finished() is connected to the owner's slot.
template <typename Owner, typename Slot>
QNetworkAccessManager *lazyNetworkManager(QNetworkAccessManager *&manager, Owner *owner,
                                          Slot onFinished)
{
    if (!manager) {
        manager = new OaNetworkManager(owner);
        QObject::connect(manager, &QNetworkAccessManager::finished, owner, onFinished);
    }
    return manager;
}
