/*
 * Guards one string with a mutex; get() makes the returned copy while the lock is still held.
 */
#include "web/engine/lastnavigationurl.h"

#include <mutex>

namespace {

std::mutex g_lock;
QString g_url;

} // namespace

QString LastNavigationUrl::get()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_url;
}

void LastNavigationUrl::set(const QString &url)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_url = url;
}

void LastNavigationUrl::clear()
{
    set(QString());
}
