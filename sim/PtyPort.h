#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <memory>

// The meter's serial port: the master side of a pseudo-terminal whose slave the program opens.
class PtyPort : public QObject {
    Q_OBJECT
public:
    explicit PtyPort(QObject *parent = nullptr);
    ~PtyPort() override;

    // Creates the pseudo-terminal; with a link path, also a symbolic link to it there.
    bool open(const QString &linkPath, QString *error);
    // The device vanishes, as when a USB cable is pulled: the program's side hangs up.
    void close();
    bool isOpen() const { return master_ >= 0; }
    QString path() const { return path_; }

    void write(const QByteArray &bytes);

signals:
    void received(const QByteArray &bytes);

private:
    void readReady();
    void flush();

    int master_ = -1;
    int slave_ = -1; // kept open so the master never sees a hang-up between the program's sessions
    QString path_;
    QString linkPath_;
    QByteArray pending_;
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> writeNotifier_;
};
