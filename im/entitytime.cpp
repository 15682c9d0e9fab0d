/*
 * Reads and writes the time element of an IQ as a gloox stanza extension: the filter picks out
 * matching stanzas, newInstance() parses one and tag() builds the element again.
 */
#include "im/entitytime.h"

#include <gloox/tag.h>

namespace {

const std::string kNamespace = "urn:xmpp:time";

} // namespace

EntityTime::EntityTime(const gloox::Tag *tag) : gloox::StanzaExtension(kType)
{
    if (!tag)
        return;
    if (const gloox::Tag *utc = tag->findChild("utc"))
        m_utc = utc->cdata();
}

const std::string &EntityTime::filterString() const
{
    static const std::string filter = "/iq/time[@xmlns='" + kNamespace + "']";
    return filter;
}

gloox::StanzaExtension *EntityTime::newInstance(const gloox::Tag *tag) const
{
    return new EntityTime(tag);
}

gloox::Tag *EntityTime::tag() const
{
    auto *t = new gloox::Tag("time");
    t->setXmlns(kNamespace);
    // With no time held, the bare element goes out, which is the request form.
    if (!m_utc.empty())
        new gloox::Tag(t, "utc", m_utc);
    return t;
}

gloox::StanzaExtension *EntityTime::clone() const
{
    return new EntityTime(*this);
}
