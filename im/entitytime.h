#pragma once

#include <gloox/stanzaextension.h>

#include <string>

namespace gloox {
class Tag;
}

// The entity time element (XEP-0202, urn:xmpp:time): an empty one asks for the time, the
// answer carries the entity's clock in UTC.
class EntityTime : public gloox::StanzaExtension
{
public:
    // The extension type gloox knows it by.
    static const int kType = gloox::ExtUser + 202;

    explicit EntityTime(const gloox::Tag *tag = nullptr);

    // The answer's UTC time as sent ("2026-12-21T08:40:00Z", maybe with fractions); empty
    // in a request.
    const std::string &utc() const { return m_utc; }

    const std::string &filterString() const override;
    gloox::StanzaExtension *newInstance(const gloox::Tag *tag) const override;
    gloox::Tag *tag() const override;
    gloox::StanzaExtension *clone() const override;

private:
    std::string m_utc;
};
