#pragma once

#include <QObject>

#include <gloox/eventhandler.h>

#include <atomic>

// Counts the keep-alive pings that are still waiting for their answer.
class HeartEventHandler : public QObject, public gloox::EventHandler
{
    Q_OBJECT
public:
    explicit HeartEventHandler(QObject *parent = nullptr);

    // A pong takes one ping off the count; an error answer counts as no answer.
    void handleEvent(const gloox::Event &event) override;

    int pendingPings() const { return m_pendingPings.load(); }
    void addPending() { ++m_pendingPings; }
    void reset() { m_pendingPings = 0; }

private:
    std::atomic<int> m_pendingPings{0};
};
