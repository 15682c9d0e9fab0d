#pragma once

#include <QByteArray>
#include <QUrl>

// The Referer a page's request may carry. OA pages have the session id in their address,
// and the engine would send that whole address with every request the page makes; a
// request to another origin than the page's gets only the page's origin
// ("http://host:port/"), and nothing at all from an https page to a plain http address.
class ReferrerRule
{
public:
    // Whether a request to target, made by a document of the origin initiator, must have
    // its Referer replaced; *referer is then the value to send (empty: none). False for a
    // request of the page's own origin and for one no page made (an empty initiator).
    static bool replace(const QUrl &target, const QUrl &initiator, QByteArray *referer);
};
