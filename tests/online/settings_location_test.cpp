// Where the program keeps its settings file, as the README tells users: on Windows
// %APPDATA%\Cuiyu\cuiyu-sorter.ini, elsewhere $XDG_CONFIG_HOME/Cuiyu/cuiyu-sorter.ini (by default
// under ~/.config). The site address written there is the one the program uses.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QOperatingSystemVersion>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include "online/Site.h"

class SettingsLocationTest : public QObject {
    Q_OBJECT

    QTemporaryDir configHome_;
    QString file_;
    std::optional<QByteArray> before_;  // a settings file that was there already, kept

  private slots:
    void initTestCase() {
        if (QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows) {
            // The roaming application data folder; under Wine that of the test's own prefix.
            const QString appData = qEnvironmentVariable("APPDATA");
            QVERIFY(!appData.isEmpty());
            file_ = QDir::fromNativeSeparators(appData) + QStringLiteral("/Cuiyu/cuiyu-sorter.ini");
        } else {
            QVERIFY(configHome_.isValid());
            qputenv("XDG_CONFIG_HOME", configHome_.path().toLocal8Bit());
            file_ = configHome_.path() + QStringLiteral("/Cuiyu/cuiyu-sorter.ini");
        }
        QFile existing(file_);
        if (existing.open(QIODevice::ReadOnly)) {
            before_ = existing.readAll();
        }
    }

    void cleanupTestCase() {
        QFile::remove(file_);
        if (before_) {
            QFile restored(file_);
            QVERIFY(restored.open(QIODevice::WriteOnly));
            restored.write(*before_);
        }
    }

    void siteAddressComesFromTheUsersSettingsFile() {
        QVERIFY(QDir().mkpath(QFileInfo(file_).path()));
        QFile settings(file_);
        QVERIFY(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        settings.write("[Online]\r\nSiteAddress=http://127.0.0.1:8123\r\n");
        settings.close();
        QCOMPARE(cuiyu::online::siteAddress(), QStringLiteral("http://127.0.0.1:8123"));
        QCOMPARE(cuiyu::online::bannerPage(),
                 QStringLiteral("http://127.0.0.1:8123/soft/px-v100.php?up=101"));
    }
};

QTEST_MAIN(SettingsLocationTest)
#include "settings_location_test.moc"
