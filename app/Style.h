#pragma once
// The window style: the purple "Amethyst Kamri" look, kept in the program's resources as a Qt
// style sheet, and the small pictures and icon the windows show.

#include <QIcon>
#include <QString>

namespace cuiyu {

inline constexpr char kAmethystKamri[] = "Amethyst Kamri";

// Applies the style of that name (found in the resources under VCLSTYLE/<NAME in capitals,
// without blanks>) to every window and dialog of the application. When it cannot be loaded, the
// default look stays; with showErrorDialog the user then sees an error box first. Start-up goes on
// either way; the result only says whether the style took.
bool TrySetStyle(const QString& name, bool showErrorDialog = true);

// A button picture from the resources ("BitBtn1", "BitBtn2", "BitBtn3"): 20 x 20 pixels of 24-bit
// colour whose bottom-left pixel's colour is the transparent one, as picture buttons have always
// treated their glyphs.
QIcon buttonPicture(const QString& name);

// The program's icon.
QIcon programIcon();

// Makes the resources of the window layer available; the library is static, so nothing pulls
// them in on its own. Safe to call any number of times.
void initResources();

}  // namespace cuiyu
