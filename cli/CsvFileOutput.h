#pragma once

#include "cli/LogOutput.h"
#include "logging/CsvExport.h"

#include <QFile>
#include <memory>

class FileSync;

// The log file written as it grows: the log file's bytes (UTF-16, ";", CR LF), each row handed to
// the system as it is appended, so every complete line on the disk is a row, and brought to the
// disk at most a second later. Once finished the file holds exactly what an export of the same
// log writes. A file already there becomes the backup, as an export leaves it.
class CsvFileOutput : public LogOutput {
public:
    static constexpr int SyncIntervalMs = 1000;

    explicit CsvFileOutput(const QString &path);
    ~CsvFileOutput() override;

    bool begin(const LogStore &store, const QString &identification) override;
    bool append(const LogStore &store, qint64 loggedAtMs) override;
    bool finish() override;
    QString error() const override { return error_; }

private:
    bool open();
    bool write(const QByteArray &bytes);
    bool fail(const QString &reason);

    QString path_;
    QFile file_;
    std::unique_ptr<FileSync> sync_;
    CsvLineWriter lines_;
    qsizetype next_ = 0; // the first row not written
    QString error_;
};
