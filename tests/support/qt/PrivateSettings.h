#pragma once
// The program's settings file in a folder of the test's own while this lives, so that what a
// window remembers (the drive box's recent folders) neither reaches the user's settings nor
// carries over from one test to the next.

#include <QSettings>
#include <QTemporaryDir>

namespace cuiyu::test {

class PrivateSettings {
  public:
    PrivateSettings() {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder_.path());
    }
    bool valid() const { return folder_.isValid(); }

  private:
    QTemporaryDir folder_;
};

}  // namespace cuiyu::test
