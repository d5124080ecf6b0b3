#pragma once

#include <QString>

// Whether the path (or the file a symbolic link at it names) is a named pipe or a socket: opening
// one waits, maybe for ever, for a program at its other end, so the program's files never go there.
bool isPipeOrSocket(const QString &path);

// The reason given for refusing such a path.
inline const QString PipeOrSocketReason = QStringLiteral("it is a named pipe or a socket, not a file");
