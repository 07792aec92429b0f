#pragma once
// The maker's web site: its address (a setting) and the pages the program shows or opens.

#include <QString>

namespace cuiyu::online {

inline constexpr char kDefaultSiteAddress[] = "https://www.cuiyu-dianmei.example";

// The site root, scheme and host (and port) without a trailing slash. Read from the program's
// settings file, key "Online/SiteAddress", so that a test can point the program at a server of
// its own; kDefaultSiteAddress when the setting is absent or empty.
QString siteAddress();

// Where the program's settings live: an INI file "Cuiyu/cuiyu-sorter.ini" under the user's
// configuration folder (QSettings::setPath moves it).
inline constexpr char kSettingsOrganization[] = "Cuiyu";
inline constexpr char kSettingsApplication[] = "cuiyu-sorter";
inline constexpr char kSiteAddressKey[] = "Online/SiteAddress";

QString probeAddress();  // the site itself
QString bannerPage();    // + "/soft/px-v100.php?up=101"
QString upgradePage();   // + "/soft/"
QString orderPage();     // + "/dingdan/"

// Opens the order page in the user's default browser; false when the system could not.
bool openOrderPage();

}  // namespace cuiyu::online
