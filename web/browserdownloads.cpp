/*
 * Creates the one shared notifier on first use and never deletes it.
 */
#include "web/browserdownloads.h"

BrowserDownloads *BrowserDownloads::instance()
{
    static BrowserDownloads *const downloads = new BrowserDownloads;
    return downloads;
}
