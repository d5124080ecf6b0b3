#pragma once

#include <QByteArrayView>
#include <functional>

// Takes the pieces of a long reply as they arrive, in the thread that reads them.
using LineSink = std::function<void(QByteArrayView)>;
