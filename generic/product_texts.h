// The texts the setup makes from the product properties at start-up, the same for
// every product script: the version of the registry keys and the Add/Remove entry,
// and the welcome page's text, each with its parts left out or defaulted when a
// property is absent.
#pragma once
#include <stddef.h>

enum { WELCOME_DATE_SHOWN = 11 };

// The finish page's box that starts the main program: set, cleared, or not shown.
enum LaunchBox { LAUNCH_BOX_CHECKED, LAUNCH_BOX_UNCHECKED, LAUNCH_BOX_NONE };

// "MAJOR.MINOR.BUILD" with 0 for a part that is null or empty: 0, or 1 when it would
// not fit (out is then left unchanged).
int composeVersionText(char* out, size_t capacity, const char* major, const char* minor, const char* build);

// The welcome page's text. The " version VERSION" part stands only with a version,
// ", built DATE," only with a date (its first WELCOME_DATE_SHOWN characters), the web
// address only when there is one; null and empty are absent alike. 0, or 1 when it
// would not fit (out is then left unchanged).
int composeWelcomeText(char* out, size_t capacity, const char* product, const char* version, const char* date,
                       const char* webSite);
