#pragma once

#include <gloox/gloox.h>

// The log text of each reason a connection ended, as login and registration write it;
// null for a value outside the table.
const char *connectionErrorText(gloox::ConnectionError e);
