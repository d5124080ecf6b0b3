#pragma once

#include <QByteArray>
#include <QSerialPort>
#include <QString>
#include <memory>
#include <optional>

class LinkContext;

// The meter's serial port at 9600 baud, no parity, 8 data bits, 1 stop bit, no flow control.
// Lives in the link thread; every wait is cut into slices of at most 20 ms.
class SerialLink {
public:
    static constexpr int SliceMs = 20;

    explicit SerialLink(LinkContext &context);
    ~SerialLink();

    // Opens the port by name: a bare name such as ttyUSB0 means /dev/ttyUSB0, a path is used as
    // given (on Windows, COM12 and the like). The error text says why it could not be opened.
    bool open(const QString &name, QString *error);
    // 9600,N,8,1 without flow control, read back to check; the error number on failure.
    bool configure(int *errorNumber);
    void purge();
    void close();

    enum class Check { Ok, Gone, StateError };
    Check check(int *errorNumber);

    bool write(const QByteArray &bytes);
    bool isOpen() const { return port_ != nullptr; }
    // One reply line up to its LF (not included, NUL bytes dropped), at most maxBytes long;
    // nothing when no LF arrives in time or a stop is requested.
    std::optional<QByteArray> readReply(int timeoutMs, qsizetype maxBytes);

private:
    LinkContext &context_;
    std::unique_ptr<QSerialPort> port_;
};

// ASCII bytes of a command: characters outside it become "?".
QByteArray asciiBytes(const QString &text);
