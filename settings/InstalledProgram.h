#pragma once

#include <QString>

// The installed program's desktop entry and icon name.
inline const QString ApplicationId = QStringLiteral(K472_APP_ID);

// True when the program in this folder was installed (cmake --install or the package, under any prefix:
// /usr, /usr/local, ~/.local, /opt/...): its desktop entry lies where the installation put it beside the
// program folder. A portable copy or the build folder has none.
bool isInstalledProgramFolder(const QString &programFolder);
