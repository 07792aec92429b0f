/*
 * Sets filter rules that silence one category's debug and info messages; warnings still print.
 */
#include "app/Logging.h"

#include <QLoggingCategory>

namespace cuiyu {

void quietWebEngineStartupLog() {
    QLoggingCategory::setFilterRules(
        QStringLiteral("qt.webenginecontext.debug=false\nqt.webenginecontext.info=false"));
}

}  // namespace cuiyu
