#pragma once

#include <QtGlobal>
#include <algorithm>
#include <limits>
#include <vector>

struct Extremes {
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();

    void add(double value)
    {
        min = std::min(min, value);
        max = std::max(max, value);
    }
    void add(const Extremes &other)
    {
        min = std::min(min, other.min);
        max = std::max(max, other.max);
    }
};

// The minimum and maximum of each block of BlockSize consecutive values of a sequence kept elsewhere,
// so the extremes of a long stretch cost one look per block instead of one per value
// (16 bytes per block: 1/16 of a byte per value), and those of the whole sequence one look.
class BlockExtremes {
public:
    static constexpr qsizetype BlockSize = 256;

    qsizetype count() const { return count_; }

    void clear()
    {
        blocks_.clear();
        total_ = {};
        count_ = 0;
    }

    void append(double value)
    {
        if (count_ % BlockSize == 0)
            blocks_.emplace_back();
        blocks_.back().add(value);
        total_.add(value);
        ++count_;
    }

    // Recomputes the blocks of values 0 .. count - 1; valueAt(i) reads value i.
    template <class ValueAt>
    void rebuild(qsizetype count, ValueAt valueAt)
    {
        clear();
        blocks_.reserve(std::size_t((count + BlockSize - 1) / BlockSize));
        for (qsizetype i = 0; i < count; ++i)
            append(valueAt(i));
    }

    // The extremes of values first .. end - 1; valueAt(i) reads value i. Empty when first >= end.
    template <class ValueAt>
    Extremes extremes(qsizetype first, qsizetype end, ValueAt valueAt) const
    {
        if (first == 0 && end == count_)
            return total_;
        Extremes result;
        qsizetype i = first;
        const auto scanTo = [&](qsizetype to) {
            for (; i < to; ++i)
                result.add(valueAt(i));
        };
        scanTo(std::min(end, (first + BlockSize - 1) / BlockSize * BlockSize));
        for (; i + BlockSize <= end; i += BlockSize)
            result.add(blocks_[std::size_t(i / BlockSize)]);
        scanTo(end);
        return result;
    }

private:
    std::vector<Extremes> blocks_;
    Extremes total_;
    qsizetype count_ = 0;
};
