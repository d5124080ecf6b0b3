#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QMutex>
#include <QString>
#include <optional>

// Ways the next reply goes wrong.
enum class Garble {
    WrongUnits, // the units of another function
    CutHalf,    // only the first half arrives, then the line end
    Glued,      // two replies in one line
    Shifted,    // the reply arrives one exchange late, ahead of the next reply
    NulByte,    // a NUL byte inside the reply
    NoLineEnd,  // the reply without its line end
};

// Faults waiting to hit the next exchanges; set from any thread.
class FaultPlan {
public:
    void silence(int queries)
    {
        QMutexLocker l(&m_);
        silent_ = queries;
    }
    void late(int ms)
    {
        QMutexLocker l(&m_);
        lateMs_ = ms;
    }
    // The next reply, or the next reply to a line holding the given query.
    void garble(Garble g, const QByteArray &query = {})
    {
        QMutexLocker l(&m_);
        garble_ = g;
        garbleQuery_ = query;
    }
    void hugeLine(qint64 length)
    {
        QMutexLocker l(&m_);
        hugeLine_ = length;
    }
    // The next reply carries this many NUL bytes before its line end.
    void nulRun(int count)
    {
        QMutexLocker l(&m_);
        nulRun_ = count;
    }
    void closeAfter(int exchanges)
    {
        QMutexLocker l(&m_);
        closeAfter_ = exchanges;
    }
    // The next reply never ends: its bytes keep coming, without a line end, until stopEndless().
    // The meter does not listen meanwhile: lines it receives are traced and dropped.
    void endless()
    {
        QMutexLocker l(&m_);
        endless_ = Endless::Armed;
    }
    void stopEndless()
    {
        QMutexLocker l(&m_);
        endless_ = Endless::Off;
    }
    // The meter confirms this command (any letter case) as done but does not carry it out, as a
    // meter that cannot do it.
    void ignoreCommand(const QString &command)
    {
        QMutexLocker l(&m_);
        ignored_ = command.toUpper();
    }
    bool ignores(const QString &command) const
    {
        QMutexLocker l(&m_);
        return !ignored_.isEmpty() && command.toUpper() == ignored_;
    }

    // No fault waits for its exchange any more (an endless reply may still be going on).
    bool idle() const
    {
        QMutexLocker l(&m_);
        return silent_ == 0 && lateMs_ == 0 && !garble_ && hugeLine_ == 0 && nulRun_ == 0 && closeAfter_ <= 0 && endless_ != Endless::Armed;
    }

    // Taken by the meter as it answers.
    bool takeSilence()
    {
        QMutexLocker l(&m_);
        return silent_ > 0 ? (--silent_, true) : false;
    }
    int takeLate()
    {
        QMutexLocker l(&m_);
        return std::exchange(lateMs_, 0);
    }
    std::optional<Garble> takeGarble(const QByteArray &line)
    {
        QMutexLocker l(&m_);
        if (!garbleQuery_.isEmpty() && !line.toUpper().split(';').contains(garbleQuery_.toUpper()))
            return std::nullopt;
        return std::exchange(garble_, std::nullopt);
    }
    qint64 takeHugeLine()
    {
        QMutexLocker l(&m_);
        return std::exchange(hugeLine_, 0);
    }
    int takeNulRun()
    {
        QMutexLocker l(&m_);
        return std::exchange(nulRun_, 0);
    }
    bool takeEndless()
    {
        QMutexLocker l(&m_);
        if (endless_ != Endless::Armed)
            return false;
        endless_ = Endless::Streaming;
        return true;
    }
    bool endlessGoesOn() const
    {
        QMutexLocker l(&m_);
        return endless_ == Endless::Streaming;
    }
    // True when the exchange just made is the last before the connection closes.
    bool countExchange()
    {
        QMutexLocker l(&m_);
        if (closeAfter_ <= 0)
            return false;
        return --closeAfter_ == 0;
    }

private:
    enum class Endless { Off, Armed, Streaming };

    mutable QMutex m_;
    int silent_ = 0;
    int lateMs_ = 0;
    std::optional<Garble> garble_;
    QByteArray garbleQuery_;
    qint64 hugeLine_ = 0;
    int nulRun_ = 0;
    int closeAfter_ = 0;
    Endless endless_ = Endless::Off;
    QString ignored_;
};
