/*
 * Builds each page address by appending a fixed path to the site root, which is read from the
 * settings on every call and not kept here.
 */
#include "online/Site.h"

#include <QDesktopServices>
#include <QSettings>
#include <QUrl>

namespace cuiyu::online {

QString siteAddress() {
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope,
                             QLatin1String(kSettingsOrganization),
                             QLatin1String(kSettingsApplication));
    // An absent key yields an empty string, so the one test below covers both cases.
    const QString value = settings.value(QLatin1String(kSiteAddressKey)).toString();
    return value.isEmpty() ? QString::fromLatin1(kDefaultSiteAddress) : value;
}

QString probeAddress() {
    return siteAddress();
}

QString bannerPage() {
    // Plain concatenation: a root ending in a slash would give "//soft/".
    return siteAddress() + QStringLiteral("/soft/px-v100.php?up=101");
}

QString upgradePage() {
    return siteAddress() + QStringLiteral("/soft/");
}

QString orderPage() {
    return siteAddress() + QStringLiteral("/dingdan/");
}

bool openOrderPage() {
    return QDesktopServices::openUrl(QUrl(orderPage()));
}

}  // namespace cuiyu::online
