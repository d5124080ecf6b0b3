#pragma once

#include "link/LineReader.h"
#include "link/Transport.h"

#include <QSerialPort>
#include <memory>

// The meter's serial port at 9600 baud, no parity, 8 data bits, 1 stop bit, no flow control.
// Commands end in a line feed; a reply is the bytes up to the next line feed, NUL bytes dropped,
// cut at the limit as if complete. Lives in the link thread; every wait is sliced.
class SerialLink : public Transport {
public:
    SerialLink(const QString &portName, LinkContext &context);
    ~SerialLink() override;

    OpenResult open(QString *message) override;
    void close() override;
    const Texts &texts() const override { return texts_; }
    qsizetype replyLimit() const override;
    // How replies are framed: up to a line feed, NUL bytes dropped, cut at the limit.
    static LineRules replyRules(qsizetype limit) { return {"\n", limit, true, true}; }

    bool prepare() override;
    bool send(const QString &command) override;
    QString awaitReply(LineWait wait, qsizetype limit, const LineSink &sink) override;

private:
    enum class Check { Ok, Gone, StateError };

    // A bare name such as ttyUSB0 means /dev/ttyUSB0, a path is used as given (on Windows, COM12
    // and the like). The error text says why the port could not be opened.
    bool openPort(QString *error);
    // 9600,N,8,1 without flow control, read back to check; the error number on failure.
    bool configure(int *errorNumber);
    Check check(int *errorNumber);
    bool write(const QByteArray &bytes);
    bool deviceGone() const;
    void reportGone();
    // Drops pending output and every byte received and not yet read.
    void purge();
    // Drops what the meter still sends of a reply until the line falls quiet, then purges.
    void dropRestOfReply(const LineHooks &hooks);

    QString name_;
    Texts texts_;
    std::unique_ptr<QSerialPort> port_;
    LineReader reader_;
};
