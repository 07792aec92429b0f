/*
 * Switches the web view's sandbox off for root by changing the process's own environment, unless
 * the environment already does so.
 */
#include "app/WebEngineSandbox.h"

#include <QByteArray>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace cuiyu {

namespace {

constexpr char kDisableSandbox[] = "QTWEBENGINE_DISABLE_SANDBOX";
constexpr char kChromiumFlags[] = "QTWEBENGINE_CHROMIUM_FLAGS";

bool sandboxAlreadyOff() {
    // An unset or non-numeric value reads as 0, so "yes" counts as sandbox still on and is later
    // overwritten with 1.
    return qEnvironmentVariableIntValue(kDisableSandbox) != 0 ||
           qEnvironmentVariable(kChromiumFlags).contains(QLatin1String("--no-sandbox"));
}

}  // namespace

bool effectiveUserIsRoot() {
#ifdef Q_OS_UNIX
    return ::geteuid() == 0;
#else
    return false;
#endif
}

QString turnOffWebEngineSandboxForRoot(bool root) {
    if (!root || sandboxAlreadyOff()) {
        return {};
    }
    qputenv(kDisableSandbox, QByteArray("1"));
    return QStringLiteral(
        "cuiyu-sorter: 以 root 身份运行，已关闭网页视图的沙箱（QTWEBENGINE_DISABLE_SANDBOX=1）。");
}

}  // namespace cuiyu
