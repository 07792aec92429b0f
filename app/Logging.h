#pragma once
// What the program prints when started from a terminal.

namespace cuiyu {

// The web engine prints a page of its start-up parameters ("Init Parameters: ...") on every
// start; that category stays quiet unless QT_LOGGING_RULES asks for it
// (QT_LOGGING_RULES="qt.webenginecontext.info=true"), which takes precedence over these rules.
void quietWebEngineStartupLog();

}  // namespace cuiyu
